// The picker and the settings window of a real instance read as a screen reader reads them: over the accessibility
// bus of the test's own session, with the keys from a second X client (xdotool).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Brantle/tests/x11/AccessibleTree.h"
#include "Brantle/tests/x11/LiveInstance.h"
#include "Brantle/tests/x11/PickerInstance.h"
#include "testsupport/Files.h"

using testsupport::AccessibleNode;
using testsupport::AccessibleReader;
using testsupport::waitUntil;

namespace
{

// A live instance whose accessibility bus runs on the test's private session bus, started before the instance.
class AccessibleInstance : public testsupport::LiveInstanceTest
{
protected:
    void SetUp() override
    {
        LiveInstanceTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const std::string missing = testsupport::AccessibilityBus::missing();
        ASSERT_TRUE(missing.empty()) << missing;
        m_a11y.emplace(m_environment);
        m_address = m_a11y->waitForAddress(m_bus->connection());
        ASSERT_FALSE(m_address.isEmpty()) << "the accessibility bus launcher never answered on the session bus";
        // the instance finds the bus through the session bus, as on a desktop; no screen reader runs here to switch
        // its bridge on
        m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    void TearDown() override
    {
        LiveInstanceTest::TearDown();
        m_a11y.reset();
    }

    std::optional<testsupport::AccessibilityBus> m_a11y;
    QString m_address;
};

class AccessibilityX11 : public testsupport::PickerInstance<AccessibleInstance>
{
protected:
    // The instance's elements once `done` holds of them; the last ones read when it never does.
    std::vector<AccessibleNode> readUntil(const std::function<bool(const std::vector<AccessibleNode> &)> &done)
    {
        std::vector<AccessibleNode> nodes;
        waitUntil(
            [&] {
                if (!m_app) {
                    m_app = m_reader->application("brantle-app");
                }
                nodes = AccessibleReader::read(m_app);
                return done(nodes);
            },
            deadline);
        return nodes;
    }

    void SetUp() override
    {
        PickerInstance::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_reader.emplace(m_address);
    }

    static bool focusedTile(const std::vector<AccessibleNode> &nodes, const std::string &name)
    {
        const auto tile = AccessibleReader::find(nodes, "push button", name);
        return tile && tile->has("focused") && tile->has("selected");
    }

    std::optional<AccessibleReader> m_reader;
    std::shared_ptr<AtspiAccessible> m_app;
};

// The elements a user can reach by keyboard that have nothing to be read out by.
std::string unnamedStops(const std::vector<AccessibleNode> &nodes)
{
    std::string found;
    for (const AccessibleNode &node : nodes) {
        if (node.depth > 1 && node.has("focusable") && node.name.empty()) {
            found += node.describe() + "\n";
        }
    }
    return found;
}

TEST_F(AccessibilityX11, PickerAndSettingsReadAsAScreenReaderReadsThem)
{
    // the picker: its highlight is the focused and selected tile, and it moves with the arrow keys
    open({"https://www.example.com/read"});
    std::vector<AccessibleNode> nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return focusedTile(read, "Chrome");
    });
    ASSERT_TRUE(focusedTile(nodes, "Chrome")) << AccessibleReader::dump(nodes);
    EXPECT_TRUE(AccessibleReader::find(nodes, "frame", "Brantle Picker")) << AccessibleReader::dump(nodes);
    EXPECT_EQ(AccessibleReader::find(nodes, "push button", "Chrome")->description, "Press 1");
    EXPECT_TRUE(AccessibleReader::find(nodes, "label", "Opening www.example.com")) << AccessibleReader::dump(nodes);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return focusedTile(read, "Firefox");
    });
    EXPECT_TRUE(focusedTile(nodes, "Firefox")) << AccessibleReader::dump(nodes);
    EXPECT_FALSE(AccessibleReader::find(nodes, "push button", "Chrome")->has("focused"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));

    // Settings: a frame whose every stop is named; a chip pressed and a switch toggled over the bus act as clicks
    ASSERT_EQ(brantle({QStringLiteral("brantle://settings")}).first, 0);
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return AccessibleReader::find(read, "push button", "Browsers").has_value();
    });
    const auto settings = AccessibleReader::find(nodes, "frame", "Settings");
    ASSERT_TRUE(settings) << AccessibleReader::dump(nodes);
    EXPECT_EQ(unnamedStops(nodes), "");
    ASSERT_TRUE(AccessibleReader::find(nodes, "push button", "Browsers")->act("Press"));
    nodes = readUntil([](const std::vector<AccessibleNode> &read) {
        return AccessibleReader::find(read, "check box", "Show Chrome in the picker").has_value();
    });
    const auto chrome = AccessibleReader::find(nodes, "check box", "Show Chrome in the picker");
    ASSERT_TRUE(chrome) << AccessibleReader::dump(nodes);
    EXPECT_TRUE(chrome->has("checked"));
    EXPECT_EQ(unnamedStops(nodes), "");
    ASSERT_TRUE(chrome->act("Toggle"));
    EXPECT_TRUE(waitUntil(
        [this] {
            return testsupport::readText(settingsFile()).find("\"hidden\":[\"com.google.Chrome\"]")
                != std::string::npos;
        },
        deadline))
        << testsupport::readText(settingsFile());
}

} // namespace
