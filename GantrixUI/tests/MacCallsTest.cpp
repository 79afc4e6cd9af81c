// Tests of MacCalls: how open and save requests shape file dialogs, type names and the live set.
#include "GantrixUI/foundation/MacCalls.h"

#include <gtest/gtest.h>

#include <QFileDialog>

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
