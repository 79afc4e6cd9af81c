// Tests of ExecLine: reading programs without field codes and quoting arguments that read back unchanged.
#include "Platform/ExecLine.h"

#include <gtest/gtest.h>

using platform::ExecLine::join;
using platform::ExecLine::program;
using platform::ExecLine::quote;

TEST(ExecLine, ReadsProgramsWithoutFieldCodes)
{
    using Argv = std::vector<std::string>;
    struct Case {
        std::string_view exec;
        std::optional<Argv> expected;
    };
    // Field codes such as %u, %U, %F, %i, %c and %k are dropped, and %% becomes a literal %. A
    // code inside a word keeps the rest of the word, so "--url=%u" gives "--url=". Double quotes
    // honour backslash escapes of ", $ and \, while single quotes keep their text as it stands.
    // The flatpak @@u … @@ markers go away with their contents. An empty line, a line of codes
    // only, or an unclosed quote gives nothing.
    const Case cases[] = {
        {"firefox %u", Argv{"firefox"}},
        {"/usr/bin/google-chrome-stable %U", Argv{"/usr/bin/google-chrome-stable"}},
        {"env GDK_BACKEND=x11 /opt/app/run --flag %F", Argv{"env", "GDK_BACKEND=x11", "/opt/app/run", "--flag"}},
        {"\"/opt/My Browser/run\" --name \"a \\\"b\\\" \\$c \\\\ d\"",
            Argv{"/opt/My Browser/run", "--name", "a \"b\" $c \\ d"}},
        {"sh -c 'echo $0' x", Argv{"sh", "-c", "echo $0", "x"}},
        {"app --percent=100%% %i %c %k", Argv{"app", "--percent=100%"}},
        {"app --url=%u", Argv{"app", "--url="}},
        {"/usr/bin/flatpak run --branch=stable --command=firefox --file-forwarding org.mozilla.firefox @@u %u @@",
            Argv{"/usr/bin/flatpak",
                "run",
                "--branch=stable",
                "--command=firefox",
                "--file-forwarding",
                "org.mozilla.firefox"}},
        {"  spaced\t  out  ", Argv{"spaced", "out"}},
        {"app \"\"", Argv{"app", ""}},
        {"", std::nullopt},
        {"%u", std::nullopt},
        {"app \"open quote", std::nullopt},
        {"app 'open quote", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(program(c.exec), c.expected);
    }
}

TEST(ExecLine, QuotedArgumentsReadBackUnchanged)
{
    // The arguments carry spaces, quotes, shell syntax, % signs and field-code text, a backslash,
    // an empty string and control characters, and each one must survive quoting.
    const std::vector<std::string> arguments{
        "/usr/bin/plain",
        "/opt/My Apps/brantle",
        "https://example.com/a b?q=\"x\"&y='z';$(touch /tmp/owned)`id`",
        "100% sure %u",
        "back\\slash",
        "",
        "tab\tand\nnewline",
    };
    for (const std::string &arg : arguments) {
        SCOPED_TRACE(arg);
        // The "prog " prefix puts the quoted argument in second place, so text such as "%u" must
        // come back literal and never be taken as a field code.
        EXPECT_EQ(program("prog " + quote(arg)), (std::vector<std::string>{"prog", arg}));
    }
    // join quotes every argument and joins them with spaces, so the whole list must read back in
    // order.
    EXPECT_EQ(program(join(arguments)), arguments);
}

TEST(ExecLine, QuotesOnlyWhatNeedsIt)
{
    struct Case {
        std::string_view argument;
        std::string_view expected;
    };
    // A plain path stays bare and % is doubled. A space forces double quotes, $ is escaped inside
    // them, and an empty argument becomes a pair of quotes so the word is not lost.
    const Case cases[] = {
        {"/usr/bin/brantle", "/usr/bin/brantle"},
        {"50%", "50%%"},
        {"/opt/a b", "\"/opt/a b\""},
        {"$HOME", "\"\\$HOME\""},
        {"", "\"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(quote(c.argument), c.expected);
    }
}

TEST(ExecLine, FillsInLinksOnlyWhereOneStartTakesThemAll)
{
    using Argv = std::vector<std::string>;
    // The single link itself contains %U and %20, which must be copied literally and never read as
    // field codes.
    const Argv one{"https://a.example/?q=%U&r=%20"};
    const Argv two{"https://a.example/", "https://b.example/"};
    struct Case {
        std::string_view exec;
        Argv links;
        std::optional<Argv> expected; ///< none: the desktop's own launch must fill the line
    };
    // %U takes any number of links and %u exactly one, and a code inside a word keeps its prefix.
    // Anything else gives no argv: two links for %u or an embedded %U, both codes together, no
    // code, other codes, no links, a line that is only a code, quoting or a backslash, and flatpak
    // markers.
    const Case cases[] = {
        {"/usr/bin/chromium %U", two, Argv{"/usr/bin/chromium", "https://a.example/", "https://b.example/"}},
        {"/usr/lib/firefox-esr/firefox-esr %u", one, Argv{"/usr/lib/firefox-esr/firefox-esr", one[0]}},
        {"env A=1 browser --new-window %u --", one, Argv{"env", "A=1", "browser", "--new-window", one[0], "--"}},
        {"browser --url=%u --load=100%%", one, Argv{"browser", "--url=" + one[0], "--load=100%"}},
        {"browser --urls=%U", one, Argv{"browser", "--urls=" + one[0]}},
        {"browser --urls=%U", two, std::nullopt},
        {"browser %u", two, std::nullopt},
        {"browser %u %U", one, std::nullopt},
        {"browser", one, std::nullopt},
        {"browser %f", one, std::nullopt},
        {"browser %i %U", one, std::nullopt},
        {"browser %U", {}, std::nullopt},
        {"%U", one, std::nullopt},
        {"\"/opt/My Browser/run\" %U", one, std::nullopt},
        {"browser \\ %U", one, std::nullopt},
        {"flatpak run org.mozilla.firefox @@u %u @@", one, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.exec));
        EXPECT_EQ(platform::ExecLine::withLinks(c.exec, c.links), c.expected);
    }
}
