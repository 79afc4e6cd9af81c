// PickerKeys: what a key press does to the picker's choices and focus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brantle::PickerKeys
{

/// One key press as the picker understands it.
struct Key {
    /// A digit key of the main row or the keypad.
    struct Digit {
        int digit = 0;
        bool operator==(const Digit &) const = default;
    };
    /// A key whose first typed character is a letter; the character as typed (UTF-8), any case.
    struct Letter {
        std::string character;
        bool operator==(const Letter &) const = default;
    };
    /// Tab or the right arrow.
    struct Next {
        bool operator==(const Next &) const = default;
    };
    /// Shift-Tab or the left arrow.
    struct Previous {
        bool operator==(const Previous &) const = default;
    };
    /// The up arrow.
    struct Up {
        bool operator==(const Up &) const = default;
    };
    /// The down arrow.
    struct Down {
        bool operator==(const Down &) const = default;
    };
    /// Return or keypad Enter.
    struct Enter {
        bool operator==(const Enter &) const = default;
    };
    /// Escape.
    struct Escape {
        bool operator==(const Escape &) const = default;
    };
    /// The copy command.
    struct Copy {
        bool operator==(const Copy &) const = default;
    };

    std::variant<Digit, Letter, Next, Previous, Up, Down, Enter, Escape, Copy> value = Escape{};

    bool operator==(const Key &) const = default;
};

/// What the picker panel is to do after a key press.
struct Action {
    /// Open choice number `index` (from 0).
    struct Choose {
        int index = 0;
        bool operator==(const Choose &) const = default;
    };
    /// Move the keyboard focus to choice `index`.
    struct Focus {
        int index = 0;
        bool operator==(const Focus &) const = default;
    };
    /// Close without opening anything.
    struct Cancel {
        bool operator==(const Cancel &) const = default;
    };
    /// Copy the link and close.
    struct Copy {
        bool operator==(const Copy &) const = default;
    };
    /// Nothing happens (the panel sounds the alert).
    struct None {
        bool operator==(const None &) const = default;
    };

    std::variant<Choose, Focus, Cancel, Copy, None> value = None{};

    /// The case name ("choose", "focus", "cancel", "copy", "none").
    std::string_view name() const;

    bool operator==(const Action &) const = default;
};

/// The digit of a main-row or keypad key code, nothing for any other key.
[[nodiscard]] std::optional<int> digit(std::uint16_t keyCode);

/// What `key` does to the choices titled `titles` with the focus at `focus` in a grid of `columns` (at least 1).
[[nodiscard]] Action handle(const Key &key, const std::vector<std::string> &titles, int focus, int columns);

} // namespace brantle::PickerKeys
