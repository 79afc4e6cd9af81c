// The command `brantle open-clipboard` of a real instance under a Wayland compositor (sway, KWin): the link on the
// clipboard is owned by another client (the tests' clipboard owner), which Wayland hands to no window without the
// focus, so the instance must read it through the compositor's data control. Where the clipboard gives no link the
// command fails and says why. Under mutter, which has no data control, a window takes the focus to read it, and an
// owner that never hands its text over holds no other call up meanwhile.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusPendingCallWatcher>
#include <QProcess>

#include "Brantle/model/BrantleIntentError.h"
#include "Brantle/tests/wayland/KWinInstance.h"
#include "Brantle/tests/wayland/WaylandInstance.h"
#include "Brantle/tests/x11/ClipboardInstance.h"
#include "Brantle/tests/x11/PickerInstance.h"
#include "BrantleCore/Words.h"
#include "testsupport/MutterSession.h"

using namespace brantle;
using testsupport::waitUntil;

namespace
{

// The picker's home; each test puts something on the clipboard through an owner of its own.
class ClipboardWayland
    : public testsupport::ClipboardInstance<testsupport::PickerInstance<testsupport::WaylandInstanceTest>>
{
protected:
    bool own(const QStringList &arguments) { return ClipboardInstance::own("clipboard-owner", arguments); }

    /// Waits for the picker `link` brought up, and picks the first browser with the key 1.
    void pickFirst(const std::string &link) const
    {
        ASSERT_TRUE(waitForFocused("Brantle Picker"));
        keys({QStringLiteral("1")});
        EXPECT_TRUE(waitUntil(
            [&] {
                return opened("google-chrome", link);
            },
            deadline));
    }
};

// The same under KWin, which reads the whole program file of each client that connects before it answers it.
class ClipboardKWin : public testsupport::ClipboardInstance<testsupport::PickerInstance<testsupport::KWinInstanceTest>>
{
protected:
    bool own(const QStringList &arguments) { return ClipboardInstance::own("clipboard-owner", arguments); }
};

// The same under mutter, which has no data control: the owner is a window of another program that copied.
class ClipboardMutter
    : public testsupport::ClipboardInstance<
          testsupport::PickerInstance<testsupport::CompositorInstanceTest<testsupport::MutterSession>>>
{
};

} // namespace

// Each case in a session of its own: an owner that just left can still be mutter's owner when the next one copies.
TEST_F(ClipboardMutter, WhatAnotherWindowCopiedIsRead)
{
    const auto owner = focusedClient();
    ASSERT_TRUE(owner->copy("https://www.example.com/copied", false, deadline));
    const Run run = openClipboard();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // asked once, by the instance: mutter keeps no copy of a link list
    EXPECT_TRUE(owner->waitFor("asked", deadline));
    EXPECT_EQ(owner->count("asked"), 1);
}

// an owner that never hands its text over holds the command up only for a moment
TEST_F(ClipboardMutter, WhatAStuckOwnerCopiedSaysWhy)
{
    const auto owner = focusedClient();
    ASSERT_TRUE(owner->copy("https://www.example.com/copied", true, deadline));
    const Run run = openClipboard();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, Words::notOpenedClipboardOwnerSilent() + "\n");
    EXPECT_TRUE(owner->waitFor("asked", deadline));
    EXPECT_EQ(owner->count("asked"), 1);
}

TEST_F(ClipboardMutter, AStuckOwnerHoldsNoOtherCallUp)
{
    const auto owner = focusedClient();
    ASSERT_TRUE(owner->copy("https://www.example.com/stuck", true, deadline));

    std::vector<std::string> answered;
    QObject context;
    const auto record = [&](QDBusPendingCall call, std::string name) {
        auto *watcher = new QDBusPendingCallWatcher(call, &context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context, [&answered, name] {
            answered.push_back(name);
        });
    };
    record(callAction(m_bus->connection(), "OpenClipboard", {QString()}), "clipboard");
    // the read waits for the owner now
    ASSERT_TRUE(owner->waitFor("asked", deadline));
    record(callAction(m_bus->connection(), "WhereWillItOpen", {QStringLiteral("https://www.example.com/click")}),
        "click");
    ASSERT_TRUE(waitUntil(
        [&] {
            return answered.size() == 2;
        },
        deadline));
    // the click was answered while the owner kept the read waiting
    EXPECT_EQ(answered, (std::vector<std::string>{"click", "clipboard"}));
    EXPECT_FALSE(openedAnywhere("https://www.example.com/stuck"));
    EXPECT_EQ(m_instance.state(), QProcess::Running);
}

TEST_F(ClipboardKWin, ALinkAnotherClientCopiedIsRouted)
{
    const std::string link = "https://www.example.com/copied";
    ASSERT_TRUE(own({QString::fromStdString(link)}));

    const Run run = openClipboard();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST_F(ClipboardWayland, ALinkAnotherClientCopiedIsRouted)
{
    const std::string link = "https://www.example.com/copied";
    ASSERT_TRUE(own({QString::fromStdString(link)}));

    const Run run = openClipboard();
    EXPECT_EQ(run.status, 0) << run.err;
    // no rule answers the link: the picker asks, and one opens the first browser
    pickFirst(link);
}

TEST_F(ClipboardWayland, AClipboardWithoutALinkFailsAndSaysWhy)
{
    struct Case {
        const char *name;
        QStringList owner;
        std::string said;
    };
    const Case cases[] = {
        {"words", {QStringLiteral("plain words")}, Words::notOpenedClipboardNoLink()},
        {"an image",
            {QStringLiteral("--type"), QStringLiteral("image/png"), QStringLiteral("PNG")},
            Words::notOpenedClipboardNoLink()},
        // an owner that never hands its text over holds the command up only for a moment
        {"a stuck owner",
            {QStringLiteral("--silent"), QStringLiteral("https://www.example.com/stuck")},
            Words::notOpenedClipboardOwnerSilent()},
        // refused as the command line and the bus refuse a link too long, and read no further than that shows
        {"a link too long",
            {QStringLiteral("--pad"), QStringLiteral("200000"), QStringLiteral("https://www.example.com/stuck?")},
            BrantleIntentError::linkTooLong().what()},
        {"an owner writing for ever",
            {QStringLiteral("--endless"), QStringLiteral("https://www.example.com/stuck?")},
            BrantleIntentError::linkTooLong().what()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(own(c.owner));
        const Run run = openClipboard();
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.said + "\n");
        EXPECT_FALSE(openedAnywhere("https://www.example.com/stuck"));
        disown();
    }
    EXPECT_EQ(m_instance.state(), QProcess::Running);
}

// The compositor writes all of an owner's types at once and closes a connection that cannot take them as fast
// (sway, from some 7,000 types, depending on how soon the reader is scheduled): the link is read, or the command
// says what happened, never that the clipboard cannot be read here. (The owner's own connection gets the types too;
// where it is closed, the clipboard goes with it. The picker a read link brings up is the test below's.)
TEST_F(ClipboardWayland, AnOwnerOfferingThousandsOfTypesIsReadOrSaysWhy)
{
    ASSERT_TRUE(own({QStringLiteral("--types"), QStringLiteral("10000"), QStringLiteral("https://www.example.com/c")}));
    const Run run = openClipboard();
    if (run.status == 0) {
        EXPECT_EQ(run.err, "");
    } else if (m_owner.state() == QProcess::NotRunning || m_owner.waitForFinished(1000)) {
        EXPECT_EQ(run.err, Words::notOpenedClipboardEmpty() + "\n");
    } else {
        EXPECT_EQ(run.err, Words::notOpenedClipboardTooManyTypes() + "\n");
    }
}

// Off until Qt's own connection takes no selection: the compositor hands the focused window every type on offer at
// once, drops a connection whose socket fills meanwhile (from some 7,000 types), and Qt then ends the program; a
// plain Qt window focused there ends the same way, so nothing in this program's own loop is the cause.
TEST_F(ClipboardWayland, DISABLED_AnOwnerOfferingThousandsOfTypesCostsTheInstanceNothing)
{
    ASSERT_TRUE(own({QStringLiteral("--types"), QStringLiteral("10000"), QStringLiteral("https://www.example.com/c")}));
    const std::string link = "https://www.example.com/picked";
    open({link});
    pickFirst(link);
    EXPECT_EQ(m_instance.state(), QProcess::Running);
}
