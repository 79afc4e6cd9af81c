/*
 * Checks which clipboard type ClipboardText picks from those offered, and how it turns the chosen
 * type's data into text. In these cases UTF-8 plain text wins however its type is spelled. Plain
 * text beats STRING, and UTF8_STRING beats STRING. A URI list is taken when no text type is
 * offered, and images or an empty offer give nothing.
 */
#include "Platform/ClipboardText.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;

TEST(ClipboardText, PrefersUtf8PlainTextThenTheOtherTextTypes)
{
    struct Case {
        const char *name;
        std::vector<std::string> offered;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {"a browser's types",
            {"text/html", "text/plain", "text/plain;charset=utf-8", "UTF8_STRING"},
            "text/plain;charset=utf-8"},
        {"written another way", {"TEXT", "Text/Plain; Charset=UTF-8"}, "Text/Plain; Charset=UTF-8"},
        {"plain text", {"STRING", "text/plain"}, "text/plain"},
        {"an X11 program's", {"TARGETS", "STRING", "UTF8_STRING"}, "UTF8_STRING"},
        {"a file manager's", {"x-special/gnome-copied-files", "text/uri-list"}, "text/uri-list"},
        {"an image", {"image/png"}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardText::preferredType(c.offered), c.chosen);
    }
}

TEST(ClipboardText, AUriListGivesItsFirstUri)
{
    struct Case {
        const char *type;
        std::string data;
        std::string text;
    };
    // A URI list gives its first line that is neither empty nor a "#" comment, without its line
    // ending, which may be "\r\n" or "\n". Data of any other type comes back exactly as given.
    const Case cases[] = {
        {"text/uri-list", "# copied\r\nhttps://a.test/\r\nhttps://b.test/\r\n", "https://a.test/"},
        {"text/uri-list", "\n\nfile:///tmp/x", "file:///tmp/x"},
        {"text/uri-list", "# only a comment\n", ""},
        {"text/plain", "# kept\nas it is\n", "# kept\nas it is\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(ClipboardText::textOf(c.type, c.data), c.text);
    }
}
