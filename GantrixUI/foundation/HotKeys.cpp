// HotKeys' binding table, holds and key handling, and the desktop's own shortcuts and key names.
#include "GantrixUI/foundation/HotKeys.h"

#include <algorithm>

#include "Platform/HotKeyGrabber.h"
#include "Platform/KeyLayout.h"
#include "Platform/SystemShortcuts.h"

namespace gantrix
{

namespace
{
std::unique_ptr<platform::HotKeyGrabber> &grabberForShared()
{
    // A function-local static, so a grabber given by `useForShared` can wait for the first
    // `shared` call.
    static std::unique_ptr<platform::HotKeyGrabber> grabber;
    return grabber;
}
// Becomes true when the shared instance is built; from then on `useForShared` refuses.
bool sharedMade = false;
} // namespace

HotKeys &HotKeys::shared()
{
    // Runs once, on the first call: it takes the grabber given earlier, or else the live one.
    static HotKeys instance = [] {
        sharedMade = true;
        std::unique_ptr<platform::HotKeyGrabber> &given = grabberForShared();
        return HotKeys(given ? std::move(given) : platform::HotKeyGrabber::live());
    }();
    return instance;
}

bool HotKeys::useForShared(std::unique_ptr<platform::HotKeyGrabber> grabber)
{
    // Too late once the shared instance exists; the grabber passed in is then destroyed on return.
    if (sharedMade) {
        return false;
    }
    grabberForShared() = std::move(grabber);
    return true;
}

HotKeys::HotKeys(std::unique_ptr<platform::HotKeyGrabber> grabber)
    : m_grabber(std::move(grabber))
{
}

HotKeys::~HotKeys()
{
    // the grabber outlives no service: its callbacks point here
    m_grabber->pressed = nullptr;
    m_grabber->refusedLater = nullptr;
}

std::set<std::string> HotKeys::bind(std::map<std::string, Shortcut> bindings, Handler handler)
{
    // Replaces every binding and the handler as a whole, then installs them; the result holds the
    // names the grabber refused.
    m_bindings = std::move(bindings);
    m_handler = std::move(handler);
    return reinstall();
}

std::set<std::string> HotKeys::reinstall()
{
    // Both maps are cleared first, so during a hold no id resolves to a name and `fire` ignores
    // every press.
    m_refs.clear();
    m_names.clear();
    if (!m_holds.empty()) {
        // While any hold is on, every grab is released and nothing counts as refused, so
        // `m_onRefused` is not called.
        m_grabber->replace({});
        return {};
    }
    // The grabber's callbacks are set on the first install only; they stay in place across later
    // passes.
    if (!m_installed) {
        m_installed = true;
        m_grabber->pressed = [this](std::uint32_t id) {
            fire(id);
        };
        m_grabber->refusedLater = [this](const std::set<std::uint32_t> &ids) {
            refusedLater(ids);
        };
    }
    // ids are handed out afresh in name order; a refused binding still uses its id
    std::vector<platform::HotKeyBinding> wanted;
    std::uint32_t id = 1;
    for (const auto &[name, shortcut] : m_bindings) {
        // With bindings "copy" and "paste", "copy" gets id 1 and "paste" id 2, in the map's name
        // order.
        wanted.push_back({id++, name, shortcut});
    }
    const std::set<std::uint32_t> refusedIds = m_grabber->replace(wanted);
    std::set<std::string> refused;
    for (const platform::HotKeyBinding &binding : wanted) {
        if (refusedIds.contains(binding.id)) {
            refused.insert(binding.name);
        } else {
            m_refs.emplace(binding.id, binding.shortcut);
            m_names.emplace(binding.id, binding.name);
        }
    }
    // Refusals are reported to `m_onRefused` as well as returned.
    if (!refused.empty() && m_onRefused) {
        m_onRefused(refused);
    }
    return refused;
}

void HotKeys::hold(const std::string &name, bool on)
{
    const bool wasEmpty = m_holds.empty();
    if (on) {
        m_holds.insert(name);
    } else {
        m_holds.erase(name);
    }
    // Grabs change only when the set of holds goes from empty to not empty or back: with two holds
    // on, releasing one keeps the grabs released.
    if (wasEmpty != m_holds.empty()) {
        reinstall();
    }
}

void HotKeys::fire(std::uint32_t id)
{
    const auto found = m_names.find(id);
    // A press whose id is unknown, or that comes while no handler is set, is dropped.
    if (found == m_names.end() || !m_handler) {
        return;
    }
    // the handler may bind again, which renumbers: keep the name and the handler of this press
    const std::string name = found->second;
    const Handler handler = m_handler;
    handler(name);
}

std::optional<std::string> HotKeys::name(std::uint32_t id) const
{
    const auto found = m_names.find(id);
    return found == m_names.end() ? std::nullopt : std::optional<std::string>(found->second);
}

bool HotKeys::allowed(const std::vector<std::string> &arguments, bool checked, bool disabled)
{
    // Without the check every hot key is allowed; with it a disabled setting forbids them, and
    // otherwise only a "--no-hotkeys" argument does.
    if (!checked) {
        return true;
    }
    if (disabled) {
        return false;
    }
    return std::find(arguments.begin(), arguments.end(), "--no-hotkeys") == arguments.end();
}

void HotKeys::refusedLater(const std::set<std::uint32_t> &ids)
{
    std::set<std::string> refused;
    for (const std::uint32_t id : ids) {
        const auto found = m_names.find(id);
        // ids of an earlier pass mean nothing now
        if (found != m_names.end()) {
            refused.insert(found->second);
            // A later refusal drops the binding from both maps, so later presses of that id are
            // ignored.
            m_names.erase(found);
            m_refs.erase(id);
        }
    }
    if (!refused.empty() && m_onRefused) {
        m_onRefused(refused);
    }
}

namespace SystemShortcuts
{
std::unordered_set<Shortcut> all()
{
    return platform::SystemShortcuts::all();
}
} // namespace SystemShortcuts

namespace KeyboardLayout
{
std::optional<std::string> keyName(std::uint16_t keyCode)
{
    return platform::KeyLayout::keyText(keyCode);
}

std::string text(const Shortcut &shortcut)
{
    // The key's name on the current layout may be absent; `display` receives that optional as it
    // is.
    return shortcut.display(keyName(shortcut.keyCode));
}
} // namespace KeyboardLayout

} // namespace gantrix
