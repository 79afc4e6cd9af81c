// Shortcut conversions and texts, and the outcome of a key press while recording one.
#include "GantrixKit/Shortcut.h"

#include <array>

#include <nlohmann/json.hpp>

#include "GantrixKit/Copy.h"
#include "GantrixKit/Json.h"
#include "GantrixKit/KeyNames.h"

namespace gantrix
{
namespace
{

using Modifiers = Shortcut::Modifiers;

/// One modifier with its Carbon mask, event flag, name in the table's order, shown symbol and spoken word, in
/// display order.
struct Member {
    Modifiers modifier;
    std::uint32_t carbon;
    std::uint64_t eventFlag;
    std::string_view name;
    // Functions rather than strings, so each call fetches the current text from Copy::Keys and the
    // table can still be a constexpr array.
    std::string (*symbol)();
    std::string (*word)();
};

// The array order is the display order. symbols() and spoken() walk it front to back, so control
// always comes before option, shift and command.
constexpr std::array<Member, 4> members{{
    {Modifiers::control, 0x1000, 0x40000, "control", &Copy::Keys::controlSymbol, &Copy::Keys::control},
    {Modifiers::option, 0x0800, 0x80000, "option", &Copy::Keys::optionSymbol, &Copy::Keys::option},
    {Modifiers::shift, 0x0200, 0x20000, "shift", &Copy::Keys::shiftSymbol, &Copy::Keys::shift},
    {Modifiers::command, 0x0100, 0x100000, "command", &Copy::Keys::commandSymbol, &Copy::Keys::command},
}};

/// Control, option or command: what makes a key press a shortcut.
constexpr Modifiers commandLike{0b1011};

// These are macOS virtual key codes for Delete, Forward Delete and Escape, the keys that record()
// treats specially when no modifier is held.
constexpr std::uint16_t deleteKey = 51;
constexpr std::uint16_t forwardDeleteKey = 117;
constexpr std::uint16_t escapeKey = 53;

} // namespace

// ORs together the Carbon mask of each present member. Raw bits outside the four members add
// nothing; for example, control and command give 0x1000 | 0x0100 = 0x1100.
std::uint32_t Modifiers::carbon() const
{
    std::uint32_t mask = 0;
    for (const auto &member : members) {
        if (contains(member.modifier)) {
            mask |= member.carbon;
        }
    }
    return mask;
}

Modifiers Modifiers::fromCarbon(std::int64_t mask)
{
    Modifiers result;
    for (const auto &member : members) {
        // The signed mask is reinterpreted as unsigned, so a negative value just has many bits
        // set, and only the four members' bits decide the result.
        if ((static_cast<std::uint64_t>(mask) & member.carbon) != 0) {
            result.insert(member.modifier);
        }
    }
    return result;
}

Modifiers Modifiers::fromEventFlags(std::uint64_t flags)
{
    Modifiers result;
    for (const auto &member : members) {
        // Each member is tested on its own flag. For example, flags 0x140000 yield control and
        // command.
        if ((flags & member.eventFlag) != 0) {
            result.insert(member.modifier);
        }
    }
    return result;
}

std::string Modifiers::symbols() const
{
    std::vector<std::pair<std::string_view, std::string>> held;
    for (const auto &member : members) {
        if (contains(member.modifier)) {
            // Collects (name, symbol) pairs in array order and leaves their final order and
            // separators to KeyNames::joinHeld, with the text table's order and separator.
            held.emplace_back(member.name, member.symbol());
        }
    }
    return KeyNames::joinHeld(held, Copy::Keys::symbolOrder(), Copy::Keys::symbolSeparator());
}

std::optional<Shortcut> Shortcut::fromSystem(std::int64_t systemKeyCode, std::int64_t carbonModifiers)
{
    // 65535 is how the system marks an entry without a key
    if (systemKeyCode < 0 || systemKeyCode > 65534) {
        // Negative codes and 65535 give no shortcut. Every accepted value fits a uint16_t, so the
        // cast below loses nothing.
        return std::nullopt;
    }
    return Shortcut{static_cast<std::uint16_t>(systemKeyCode), Modifiers::fromCarbon(carbonModifiers)};
}

bool Shortcut::isUsable() const
{
    return !modifiers.intersection(commandLike).isEmpty() || KeyNames::functionName(keyCode).has_value();
}

Shortcut::Recording Shortcut::record(std::uint16_t keyCode, Modifiers modifiers, bool allowAny)
{
    // The modifier-key test comes first, so pressing shift alone waits instead of needing a
    // modifier.
    if (KeyNames::isModifierKey(keyCode)) {
        return {Recording::Waiting{}};
    }
    // Delete, Forward Delete and Escape are special only with an empty set, so shift with Escape
    // falls through to the tests below.
    if (modifiers.isEmpty()) {
        if (keyCode == deleteKey || keyCode == forwardDeleteKey) {
            return {Recording::Clear{}};
        }
        if (keyCode == escapeKey) {
            return {Recording::Cancel{}};
        }
    }
    const Shortcut candidate{keyCode, modifiers};
    // This is the isUsable() test widened by allowAny. Shift with a key that has no function name
    // gives NeedsModifier unless allowAny is set.
    if (!modifiers.intersection(commandLike).isEmpty() || KeyNames::functionName(keyCode) || allowAny) {
        return {Recording::Set{candidate}};
    }
    return {Recording::NeedsModifier{}};
}

std::string Shortcut::display(std::optional<std::string_view> characters) const
{
    const std::string held = modifiers.symbols();
    // The separator is added only when some modifier is held, so a bare key shows just its name.
    return held + (held.empty() ? std::string() : Copy::Keys::symbolSeparator())
        + KeyNames::keyName(keyCode, characters);
}

std::string Shortcut::spoken(std::optional<std::string_view> characters) const
{
    std::string text;
    for (const auto &member : members) {
        if (modifiers.contains(member.modifier)) {
            // Each held word gets a trailing "-", so the words and the key name come out joined,
            // with no dash at the end.
            text += member.word() + "-";
        }
    }
    // A name from Copy::Keys for this key code wins over what the layout types.
    const std::optional<std::string> named = Copy::Keys::name(keyCode);
    return text + (named ? *named : KeyNames::keyName(keyCode, characters));
}

Shortcut Shortcut::fromJson(const nlohmann::json &json)
{
    // Checks for an object before reading keys. The modifiers are kept raw, extra bits included,
    // and toJson writes them back the same way.
    Json::asObject(json);
    return Shortcut{Json::intAt<std::uint16_t>(json, "keyCode"),
        Modifiers{Json::intAt<std::int64_t>(json, "modifiers")}};
}

nlohmann::json Shortcut::toJson() const
{
    return nlohmann::json::object({{"keyCode", keyCode}, {"modifiers", modifiers.rawValue}});
}

std::string_view Shortcut::Recording::name() const
{
    static constexpr std::array<std::string_view, 5> names{"set", "cancel", "clear", "needsModifier", "waiting"};
    // Indexed by the variant's alternative index, so this list must keep the order of the
    // alternatives in Recording::value.
    return names[value.index()];
}

} // namespace gantrix
