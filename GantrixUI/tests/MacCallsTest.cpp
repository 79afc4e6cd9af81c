// Tests of MacCalls: how open and save requests shape file dialogs, type names and the live set.
#include "GantrixUI/foundation/MacCalls.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "SeamTestSupport.h"

using namespace gantrix;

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
    folders.folders = true;
    folders.multiple = true;
    folders.canCreateFolders = true;
    OpenAsk files;
    files.multiple = true;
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
        const QStringList before = dialog.nameFilters();
        configureOpenDialog(dialog, c.ask);
        EXPECT_EQ(dialog.fileMode(), c.mode);
        EXPECT_EQ(dialog.testOption(QFileDialog::ShowDirsOnly), c.dirsOnly);
        EXPECT_EQ(dialog.testOption(QFileDialog::ReadOnly), c.readOnly);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        if (c.filters.isEmpty()) {
            EXPECT_EQ(dialog.nameFilters(), before);
        } else {
            EXPECT_EQ(dialog.nameFilters().size(), c.filters.size());
        }
    }
}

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

    SaveAsk save{"report.txt", {"public.plain-text"}, home.root()};
    QFileDialog saving;
    configureSaveDialog(saving, save);
    EXPECT_EQ(saving.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(saving.directory().absolutePath().toStdString(), home.root().string());
    EXPECT_EQ(saving.nameFilters().size(), 1);
}

TEST(MacCalls, TheLivePanelIsADialogOfTheWindowThatAsks)
{
    SeamTestSupport::ensureApplication();
    struct Case {
        const char *label;
        // what the user does once the panel shows over `window`
        std::function<void(QFileDialog &, std::unique_ptr<QWidget> &window)> then;
    };
    const Case cases[] = {
        {"cancelled",
            [](QFileDialog &dialog, std::unique_ptr<QWidget> &) {
                dialog.reject();
            }},
        {"its window closed while it asks, taking it along",
            [](QFileDialog &dialog, std::unique_ptr<QWidget> &window) {
                const QPointer<QFileDialog> panel(&dialog);
                window.reset();
                // a panel of no window would outlive it and go on asking
                if (panel) {
                    panel->reject();
                }
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        auto window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->show();
        OpenAsk ask;
        ask.folders = true;
        ask.window = window.get();
        QWidget *const asking = window.get();
        QWindow *const surface = window->windowHandle();
        QPointer<QFileDialog> shown;
        bool showed = false;
        QWidget *parent = nullptr;
        QWindow *transient = nullptr;
        // the panel runs a loop of its own: it is looked at and answered from inside it
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QFileDialog *dialog = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *panel = qobject_cast<QFileDialog *>(top); panel != nullptr && panel->isVisible()) {
                    dialog = panel;
                }
            }
            if (dialog == nullptr || showed) {
                return;
            }
            showed = true;
            shown = dialog;
            parent = dialog->parentWidget();
            transient = dialog->windowHandle() != nullptr ? dialog->windowHandle()->transientParent() : nullptr;
            c.then(*dialog, window);
        });
        answer.start();
        const std::vector<std::filesystem::path> chosen = MacCalls::live().openPanel(ask);
        answer.stop();
        ASSERT_TRUE(showed) << "the panel never showed";
        EXPECT_TRUE(chosen.empty());
        EXPECT_EQ(parent, asking);
        EXPECT_EQ(transient, surface) << "the desktop keeps it over the window that asks";
        EXPECT_TRUE(shown.isNull()) << "the panel is gone once answered";
    }
}

TEST(MacCalls, MapsContentTypeNames)
{
    EXPECT_EQ(mimeTypes({"public.json", "com.adobe.pdf", "text/html", "public.unknown"}),
        (std::vector<std::string>{"application/json", "application/pdf", "text/html", "public.unknown"}));
}

TEST(MacCalls, LiveSetReachesTheSystem)
{
    SeamTestSupport::ensureApplication();
    const MacCalls &live = MacCalls::live();
    EXPECT_TRUE(live.isLive);
    EXPECT_EQ(&live, &MacCalls::live());
    EXPECT_TRUE(live.loginStatus && live.setLogin && live.openLoginItems && live.quit && live.open && live.reveal
        && live.openPanel && live.savePanel);
    EXPECT_NE(live.pasteboard(), nullptr);

    // a replacement set is built field by field
    std::vector<std::string> opened;
    MacCalls fake;
    fake.open = [&](const Url &url) {
        opened.push_back(url.absoluteString());
    };
    fake.open(*Url::parse("https://example.com"));
    EXPECT_FALSE(fake.isLive);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com"}));
}
