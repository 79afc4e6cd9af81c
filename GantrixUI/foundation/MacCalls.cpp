// The live MacCalls set and the file dialogs it opens for open and save requests.
#include "GantrixUI/foundation/MacCalls.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>

#include "GantrixUI/foundation/FramesDoneDialog.h"
#include "Platform/Workspace.h"

namespace gantrix
{

namespace
{

QStringList toQt(const std::vector<std::string> &list)
{
    QStringList out;
    for (const std::string &s : list) {
        out << QString::fromStdString(s);
    }
    return out;
}

// Closes a panel unanswered when the window it belongs to closes: its answer would reach content that went along.
class GoesWithWindow final : public QObject
{
public:
    GoesWithWindow(QFileDialog *dialog, QWidget *window)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // a close hides the window; a minimised one is hidden by the window system, and its panel stays
        if (event->type() == QEvent::Hide && !event->spontaneous() && m_dialog != nullptr) {
            QObject::disconnect(m_dialog, &QDialog::finished, nullptr, nullptr);
            m_dialog->hide();
            m_dialog->deleteLater();
        }
        return false;
    }

private:
    QPointer<QFileDialog> m_dialog;
};

// A dialog of the asking window, so the desktop keeps it over that window (a tiling one floats it there) and the
// window takes no input meanwhile; none: a window of its own. It goes once answered.
QFileDialog *panelOf(QWidget *window)
{
    // under Wayland it hides and goes once its frames are done
    auto *dialog = new FramesDoneDialog<QFileDialog>(window);
    if (window != nullptr) {
        dialog->setWindowModality(Qt::WindowModal);
        new GoesWithWindow(dialog, window->window());
    }
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    return dialog;
}

// Shows the dialog in front of every window: an application without a main window would open it behind others.
void showInFront(QFileDialog *dialog)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

std::vector<std::filesystem::path> selected(const QFileDialog &dialog)
{
    std::vector<std::filesystem::path> chosen;
    for (const QString &file : dialog.selectedFiles()) {
        chosen.emplace_back(file.toStdString());
    }
    return chosen;
}

void livePanel(const OpenAsk &ask, OpenAnswer answer)
{
    QFileDialog *dialog = panelOf(ask.window);
    configureOpenDialog(*dialog, ask);
    QObject::connect(
        dialog,
        &QDialog::finished,
        dialog,
        [dialog, answer = std::move(answer)](int result) {
            if (answer) {
                answer(result == QDialog::Accepted ? selected(*dialog) : std::vector<std::filesystem::path>{});
            }
        },
        Qt::SingleShotConnection);
    showInFront(dialog);
}

void liveSavePanel(const SaveAsk &ask, SaveAnswer answer)
{
    QFileDialog *dialog = panelOf(ask.window);
    configureSaveDialog(*dialog, ask);
    QObject::connect(
        dialog,
        &QDialog::finished,
        dialog,
        [dialog, answer = std::move(answer)](int result) {
            const std::vector<std::filesystem::path> chosen = selected(*dialog);
            if (answer) {
                answer(result == QDialog::Accepted && !chosen.empty() ? std::optional(chosen.front()) : std::nullopt);
            }
        },
        Qt::SingleShotConnection);
    showInFront(dialog);
}

MacCalls makeLive()
{
    MacCalls calls;
    calls.isLive = true;
    calls.loginStatus = [] {
        return LoginItem::status();
    };
    calls.setLogin = [](bool on) {
        return LoginItem::setOpenAtLogin(on);
    };
    calls.openLoginItems = [] {
        LoginItem::openSettings();
    };
    // queued, so the loop ends after the current work and the application's quit handlers run
    calls.quit = [] {
        if (auto *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
        }
    };
    calls.open = [](const Url &url) {
        platform::Workspace::open(url.absoluteString());
    };
    calls.reveal = [](const std::vector<std::filesystem::path> &files) {
        std::vector<std::string> paths;
        for (const auto &file : files) {
            paths.push_back(file.string());
        }
        platform::Workspace::reveal(paths);
    };
    calls.openPanel = livePanel;
    calls.savePanel = liveSavePanel;
    calls.board =
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    return calls;
}

} // namespace

const MacCalls &MacCalls::live()
{
    static const MacCalls calls = makeLive();
    return calls;
}

std::vector<std::string> mimeTypes(const std::vector<std::string> &types)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> known{{
        {"public.json", "application/json"},
        {"public.plain-text", "text/plain"},
        {"public.text", "text/plain"},
        {"public.html", "text/html"},
        {"public.comma-separated-values-text", "text/csv"},
        {"com.adobe.pdf", "application/pdf"},
        {"public.png", "image/png"},
        {"public.jpeg", "image/jpeg"},
        {"public.xml", "application/xml"},
    }};
    std::vector<std::string> out;
    for (const std::string &type : types) {
        const auto *found = std::find_if(known.begin(), known.end(), [&](const auto &k) {
            return k.first == type;
        });
        out.emplace_back(found == known.end() ? type : std::string(found->second));
    }
    return out;
}

void configureOpenDialog(QFileDialog &dialog, const OpenAsk &ask)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (ask.folders) {
        // folders only: a folder panel never offers files
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(ask.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    dialog.setOption(QFileDialog::ReadOnly, !ask.canCreateFolders);
    if (!ask.types.empty()) {
        dialog.setMimeTypeFilters(toQt(mimeTypes(ask.types)));
    }
    if (ask.start) {
        dialog.setDirectory(QString::fromStdString(ask.start->string()));
    }
    if (ask.message) {
        dialog.setWindowTitle(QString::fromStdString(*ask.message));
    }
    if (ask.prompt) {
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(*ask.prompt));
    }
}

void configureSaveDialog(QFileDialog &dialog, const SaveAsk &ask)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!ask.types.empty()) {
        dialog.setMimeTypeFilters(toQt(mimeTypes(ask.types)));
    }
    if (ask.start) {
        dialog.setDirectory(QString::fromStdString(ask.start->string()));
    }
    dialog.selectFile(QString::fromStdString(ask.name));
}

} // namespace gantrix
