// Tests of MacCalls: how open and save requests shape file dialogs, type names and the live set.
#include "GantrixUI/foundation/MacCalls.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QWindow>

#include "SeamTestSupport.h"

using namespace gantrix;

// configureOpenDialog turns an OpenAsk into the dialog's file mode, options and name filters,
// always in open mode.
TEST(MacCalls, OpenRequestsShapeTheDialog)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *name;
        OpenAsk ask;
        QFileDialog::FileMode mode;
        bool dirsOnly;
        bool readOnly;
        QStringList filters; // empty: unrestricted
    };
    OpenAsk folders;
    // Asking for folders gives Directory mode with ShowDirsOnly. This case also allows creating
    // folders and expects ReadOnly off, while the other two cases expect it on.
    folders.folders = true;
    folders.multiple = true;
    folders.canCreateFolders = true;
    OpenAsk files;
    files.multiple = true;
    // One content type name and one MIME name are given, and each yields one filter.
    files.types = {"public.json", "text/csv"};
    const std::vector<Case> cases{
        {"folders only, never files", folders, QFileDialog::Directory, true, false, {}},
        {"several files of some types",
            files,
            QFileDialog::ExistingFiles,
            false,
            true,
            {QStringLiteral("JSON document (*.json)"), QStringLiteral("CSV document (*.csv)")}},
        {"one file of any type", OpenAsk{}, QFileDialog::ExistingFile, false, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFileDialog dialog;
        // The dialog's default filters, kept to show that an ask without types leaves them alone.
        const QStringList before = dialog.nameFilters();
        configureOpenDialog(dialog, c.ask);
        EXPECT_EQ(dialog.fileMode(), c.mode);
        EXPECT_EQ(dialog.testOption(QFileDialog::ShowDirsOnly), c.dirsOnly);
        EXPECT_EQ(dialog.testOption(QFileDialog::ReadOnly), c.readOnly);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        if (c.filters.isEmpty()) {
            EXPECT_EQ(dialog.nameFilters(), before);
        } else {
            // Only the number of filters is compared, not their text.
            EXPECT_EQ(dialog.nameFilters().size(), c.filters.size());
        }
    }
}

// The start folder becomes the dialog's directory, the message its window title, and the prompt
// the label of its accept button.
TEST(MacCalls, RequestsCarryStartFolderMessageAndPrompt)
{
    SeamTestSupport::ensureApplication();
    const SeamTestSupport::TempHome home;
    OpenAsk ask;
    ask.folders = true;
    ask.start = home.root();
    ask.message = "Choose the browser's folder";
    ask.prompt = "Choose";
    QFileDialog open;
    configureOpenDialog(open, ask);
    EXPECT_EQ(open.directory().absolutePath().toStdString(), home.root().string());
    EXPECT_EQ(open.windowTitle(), QStringLiteral("Choose the browser's folder"));
    EXPECT_EQ(open.labelText(QFileDialog::Accept), QStringLiteral("Choose"));

    // The fields are name, types and start folder, in that order, and one type gives one filter.
    SaveAsk save{"report.txt", {"public.plain-text"}, home.root()};
    QFileDialog saving;
    configureSaveDialog(saving, save);
    EXPECT_EQ(saving.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(saving.directory().absolutePath().toStdString(), home.root().string());
    EXPECT_EQ(saving.nameFilters().size(), 1);
}

namespace
{

// The visible file dialog, if any.
QFileDialog *shownPanel()
{
    // Returns the first visible QFileDialog among the top-level widgets, or null when none is
    // shown.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<QFileDialog *>(top); panel != nullptr && panel->isVisible()) {
            return panel;
        }
    }
    return nullptr;
}

} // namespace

// Each panel shows without blocking and belongs to the window that asks. It sends at most one
// answer, and none when its window goes first.
TEST(MacCalls, TheLivePanelsAnswerLaterAndGoWithTheWindowThatAsks)
{
    SeamTestSupport::ensureApplication();
    const SeamTestSupport::TempHome home;
    const std::filesystem::path folder = home.root();
    struct Case {
        const char *label;
        bool save;
        // what happens once the panel shows over `window`
        std::function<void(QFileDialog &, std::unique_ptr<QWidget> &window)> then;
        // the answers it gives: none, or one with what was chosen (empty: cancelled)
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"cancelled",
            false,
            [](QFileDialog &dialog, std::unique_ptr<QWidget> &) {
                dialog.reject();
            },
            {""}},
        {"a folder chosen",
            false,
            [&folder](QFileDialog &dialog, std::unique_ptr<QWidget> &) {
                // Selecting the folder and then calling accept by name, through the meta-object
                // system, reaches the dialog's own accept slot.
                dialog.selectFile(QString::fromStdString(folder.string()));
                // as the accept button does
                QMetaObject::invokeMethod(&dialog, "accept");
            },
            {folder.string()}},
        {"answered twice, heard once",
            false,
            [](QFileDialog &dialog, std::unique_ptr<QWidget> &) {
                dialog.reject();
                // The second reject must not produce a second answer.
                dialog.reject();
            },
            {""}},
        {"its window closed while it asks, taking it along unanswered",
            false,
            [](QFileDialog &, std::unique_ptr<QWidget> &window) {
                // Closing the window takes the panel along with it, without an answer.
                window->close();
            },
            {}},
        {"its window destroyed while it asks, taking it along unanswered",
            false,
            [](QFileDialog &, std::unique_ptr<QWidget> &window) {
                // Resetting the pointer deletes the window outright while the panel is still
                // shown.
                window.reset();
            },
            {}},
        {"a save cancelled",
            true,
            [](QFileDialog &dialog, std::unique_ptr<QWidget> &) {
                dialog.reject();
            },
            {""}},
        {"a save whose window closed",
            true,
            [](QFileDialog &, std::unique_ptr<QWidget> &window) {
                window->close();
            },
            {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        auto window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->show();
        // Raw pointers are taken before a case may destroy the window, for the checks made once
        // the panel shows.
        QWidget *const asking = window.get();
        QWindow *const surface = window->windowHandle();
        std::vector<std::string> answers;
        if (c.save) {
            // The fields are name, types, start folder and asking window; no types are given here.
            SaveAsk ask{"report.txt", {}, folder, asking};
            MacCalls::live().savePanel(ask, [&answers](std::optional<std::filesystem::path> chosen) {
                // An empty optional is recorded as an empty string, the mark of a cancel.
                answers.push_back(chosen ? chosen->string() : std::string());
            });
        } else {
            OpenAsk ask;
            ask.folders = true;
            ask.start = folder;
            ask.window = asking;
            MacCalls::live().openPanel(ask, [&answers](std::vector<std::filesystem::path> chosen) {
                // An empty choice is recorded the same way, as an empty string.
                answers.push_back(chosen.empty() ? std::string() : chosen.front().string());
            });
        }
        // shown, not yet answered: the call returned without waiting for the user
        const QPointer<QFileDialog> shown = shownPanel();
        // A QPointer turns null when its dialog is deleted, which is checked once deferred
        // deletions are flushed.
        ASSERT_FALSE(shown.isNull()) << "the panel never showed";
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(shown->parentWidget(), asking);
        EXPECT_EQ(shown->windowHandle()->transientParent(), surface)
            << "the desktop keeps it over the window that asks";
        EXPECT_EQ(shown->windowModality(), Qt::WindowModal) << "the asking window waits for its answer";

        // Runs the case's action on the shown panel. The window pointer is passed by reference so
        // that a case can reset it.
        c.then(*shown, window);
        // deleted later, as the running loop deletes it
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // In every case, the panel has been deleted by now.
        EXPECT_TRUE(shown.isNull()) << "the panel is gone once answered or left";
        EXPECT_EQ(answers, c.answers);
    }
}

TEST(MacCalls, MapsContentTypeNames)
{
    // Known names map to MIME types, a MIME name passes through unchanged, an unknown name is kept
    // as it is, and the order is preserved.
    EXPECT_EQ(mimeTypes({"public.json", "com.adobe.pdf", "text/html", "public.unknown"}),
        (std::vector<std::string>{"application/json", "application/pdf", "text/html", "public.unknown"}));
}

TEST(MacCalls, LiveSetReachesTheSystem)
{
    SeamTestSupport::ensureApplication();
    const MacCalls &live = MacCalls::live();
    // live() hands back the same object on every call, and that object is marked live.
    EXPECT_TRUE(live.isLive);
    EXPECT_EQ(&live, &MacCalls::live());
    // Every function field of the live set is filled in.
    EXPECT_TRUE(live.loginStatus && live.setLogin && live.openLoginItems && live.quit && live.open && live.reveal
        && live.openPanel && live.savePanel);
    EXPECT_NE(live.pasteboard(), nullptr);

    // a replacement set is built field by field
    std::vector<std::string> opened;
    // A default MacCalls is not live, and only the fields set on it do anything here.
    MacCalls fake;
    fake.open = [&](const Url &url) {
        opened.push_back(url.absoluteString());
    };
    // The fake records the URL's absolute string.
    fake.open(*Url::parse("https://example.com"));
    EXPECT_FALSE(fake.isLive);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com"}));
}
