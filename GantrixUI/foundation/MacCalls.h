// MacCalls: replaceable system operations (login item, open, reveal, file dialogs, clipboard).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GantrixKit/Expected.h"
#include "GantrixKit/Url.h"
#include "GantrixUI/foundation/LoginItems.h"

class QClipboard;
class QFileDialog;
class QWidget;

namespace gantrix
{

/// What an open panel asks for. Files are named by their paths.
struct OpenAsk {
    bool folders = false; ///< choose folders instead of files
    std::vector<std::string> types; ///< allowed content types (MIME types or the kit's type names); empty means any
    bool multiple = false; ///< allow several
    std::optional<std::filesystem::path> start; ///< folder shown first; none leaves the panel's own
    std::optional<std::string> message;
    std::optional<std::string> prompt; ///< title of the confirming button
    bool canCreateFolders = false;
    QWidget *window = nullptr; ///< the window that asks: the panel is its dialog, over it; none: a window of its own

    bool operator==(const OpenAsk &) const = default;
};

/// What an open panel answers, once: the chosen paths, empty when cancelled.
using OpenAnswer = std::function<void(std::vector<std::filesystem::path>)>;

/// What a save panel asks for.
struct SaveAsk {
    std::string name; ///< proposed file name
    std::vector<std::string> types; ///< allowed content types; empty means any
    std::optional<std::filesystem::path> start;
    QWidget *window = nullptr; ///< the window that asks: the panel is its dialog, over it; none: a window of its own

    bool operator==(const SaveAsk &) const = default;
};

/// What a save panel answers, once: the chosen path, none when cancelled.
using SaveAnswer = std::function<void(std::optional<std::filesystem::path>)>;

/// Every operation through which the kit and the application reach the system for a user-visible effect, held as
/// replaceable functions; a test passes its own set in place of `live()`. All run on the main thread.
struct MacCalls {
    bool isLive = false; ///< true for the live set: the operations reach the real system
    std::function<LoginItem::Status()> loginStatus;
    std::function<Expected<void>(bool)> setLogin; ///< success, else the autostart error
    std::function<void()> openLoginItems;
    std::function<void()> quit;
    std::function<void(const Url &)> open;
    std::function<void(const std::vector<std::filesystem::path> &)> reveal;
    /// Shows an open panel and returns at once; the answer comes later, and never when the asking window closes
    /// first (the panel goes with it). An answer runs after its window may have changed: it holds what it needs.
    std::function<void(const OpenAsk &, OpenAnswer)> openPanel;
    /// Shows a save panel and returns at once; answered as `openPanel` is.
    std::function<void(const SaveAsk &, SaveAnswer)> savePanel;
    QClipboard *board = nullptr; ///< the general clipboard; none without a GUI application

    /// The process-wide live set, built on first use; its board is the clipboard of that moment.
    static const MacCalls &live();
    /// The clipboard of this set.
    QClipboard *pasteboard() const { return board; }
};

/// Sets up a file dialog for an open request: folders only or files only, single or several, types, start folder,
/// message (as its title), prompt (as its accept button) and whether folders may be created.
void configureOpenDialog(QFileDialog &dialog, const OpenAsk &ask);
/// Sets up a file dialog for a save request: proposed name, types and start folder.
void configureSaveDialog(QFileDialog &dialog, const SaveAsk &ask);
/// MIME types for the kit's content-type names ("public.json"); other names are kept as given.
std::vector<std::string> mimeTypes(const std::vector<std::string> &types);

} // namespace gantrix
