// Shortcut: a key with modifier keys, its conversions, texts and recording outcomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "GantrixKit/OptionSet.h"

namespace gantrix
{

/// A keyboard shortcut: one key by its macOS virtual key code, with a set of modifier keys.
struct Shortcut {
    /// The modifier keys of a shortcut, a bit set: control 1, option 2, shift 4, command 8; other bits are kept
    /// in the raw value and in equality but ignored by every conversion and text.
    struct Modifiers : OptionSet<Modifiers> {
        using OptionSet::OptionSet;

        static const Modifiers control;
        static const Modifiers option;
        static const Modifiers shift;
        static const Modifiers command;

        /// The Carbon hot-key modifier mask of the members present (0 for none).
        std::uint32_t carbon() const;
        /// The members whose Carbon mask shares a bit with `mask`; other bits are ignored.
        [[nodiscard]] static Modifiers fromCarbon(std::int64_t mask);
        /// The members whose event modifier flag is set; caps lock, function, keypad and help are ignored.
        [[nodiscard]] static Modifiers fromEventFlags(std::uint64_t flags);
        /// The members' symbols in the order control, option, shift, command, with nothing between ("" for none);
        /// shown, order and separator as the kit's text table writes them ("Ctrl+Alt" where keys are words).
        std::string symbols() const;

        bool operator==(const Modifiers &) const = default;
    };

    /// The outcome of one key press while the user records a shortcut.
    struct Recording;

    std::uint16_t keyCode = 0;
    Modifiers modifiers;

    /// The shortcut a system hot key reports; none for a key code below 0 or above 65534 (65535: no key).
    [[nodiscard]] static std::optional<Shortcut> fromSystem(std::int64_t systemKeyCode, std::int64_t carbonModifiers);

    /// True when control, option or command is held, or the key is a function key.
    bool isUsable() const;

    /// Judges one key press while recording: a modifier key alone waits; Delete or Forward Delete alone clears,
    /// Escape alone cancels; with control, option or command it is set; otherwise it is set only for a function
    /// key or when any key is allowed, else it needs a modifier.
    [[nodiscard]] static Recording record(std::uint16_t keyCode, Modifiers modifiers, bool allowAny);

    /// The modifier symbols followed by the key's name (with the table's separator between them, none in the
    /// symbols' own form); `characters` is what the key types in the current layout.
    std::string display(std::optional<std::string_view> characters = std::nullopt) const;
    /// The modifier words and the key's name joined by "-", e.g. "Control-Option-Space".
    std::string spoken(std::optional<std::string_view> characters = std::nullopt) const;

    /// Reads {"keyCode": 0...65535, "modifiers": integer}; throws gantrix::DecodingError otherwise.
    static Shortcut fromJson(const nlohmann::json &json);
    /// The stored form, both members always written.
    nlohmann::json toJson() const;

    bool operator==(const Shortcut &) const = default;
};

inline constexpr Shortcut::Modifiers Shortcut::Modifiers::control{1};
inline constexpr Shortcut::Modifiers Shortcut::Modifiers::option{2};
inline constexpr Shortcut::Modifiers Shortcut::Modifiers::shift{4};
inline constexpr Shortcut::Modifiers Shortcut::Modifiers::command{8};

/// What one key press while recording does: set a shortcut, cancel, clear, refuse it for want of a modifier, or
/// keep waiting.
struct Shortcut::Recording {
    /// Recording is done with this shortcut.
    struct Set {
        Shortcut shortcut;
        bool operator==(const Set &) const = default;
    };
    /// Stop recording and keep the old shortcut.
    struct Cancel {
        bool operator==(const Cancel &) const = default;
    };
    /// Stop recording and remove the shortcut.
    struct Clear {
        bool operator==(const Clear &) const = default;
    };
    /// Refuse this key press: it needs control, option or command.
    struct NeedsModifier {
        bool operator==(const NeedsModifier &) const = default;
    };
    /// A modifier key alone: keep recording.
    struct Waiting {
        bool operator==(const Waiting &) const = default;
    };

    std::variant<Set, Cancel, Clear, NeedsModifier, Waiting> value;

    /// The case name: "set", "cancel", "clear", "needsModifier" or "waiting".
    std::string_view name() const;

    bool operator==(const Recording &) const = default;
};

} // namespace gantrix

/// Hashes a shortcut by its key code and then the raw value of its modifiers.
template<>
struct std::hash<gantrix::Shortcut> {
    std::size_t operator()(const gantrix::Shortcut &shortcut) const noexcept
    {
        const std::size_t key = std::hash<std::uint16_t>{}(shortcut.keyCode);
        return key
            ^ (std::hash<std::int64_t>{}(shortcut.modifiers.rawValue) + 0x9e3779b97f4a7c15ULL + (key << 6)
                + (key >> 2));
    }
};
