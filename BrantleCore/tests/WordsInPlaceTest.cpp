// A walk over the sources whose texts reach the user: every sentence they show comes from a text table.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.h"

namespace
{

namespace fs = std::filesystem;

// One string literal of a source file, with the name of the call it is an argument of ("" at the top of a
// statement or inside braces).
struct Literal {
    std::string text;
    std::string call;
    int line = 0;
};

// The code of `source` without its comments, literals kept as they are.
std::string withoutComments(const std::string &source)
{
    std::string code;
    for (std::size_t i = 0; i < source.size();) {
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            i = i == std::string::npos ? source.size() : i;
        } else if (source.compare(i, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", i + 2);
            // a line count kept, so that a literal's line is still its line in the file
            const std::size_t stop = end == std::string::npos ? source.size() : end + 2;
            code.append(static_cast<std::size_t>(std::count(source.begin() + i, source.begin() + stop, '\n')), '\n');
            i = stop;
        } else if (source[i] == '"' || source[i] == '\'') {
            const char quote = source[i];
            std::size_t j = i + 1;
            while (j < source.size() && source[j] != quote && source[j] != '\n') {
                j += source[j] == '\\' ? 2 : 1;
            }
            code.append(source, i, j + 1 - i);
            i = j + 1;
        } else {
            code += source[i++];
        }
    }
    return code;
}

// The name before the bracket that opens at `open`, with its qualifiers ("m_log.error" gives "error").
std::string callBefore(const std::string &code, std::size_t open)
{
    std::size_t end = open;
    while (end > 0 && (code[end - 1] == ' ' || code[end - 1] == '\n')) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(code[start - 1])) || code[start - 1] == '_')) {
        --start;
    }
    return code.substr(start, end - start);
}

// Every string literal of `file`, each with the call it is handed to; conversions that only change a text's type
// are looked through.
std::vector<Literal> literalsOf(const fs::path &file)
{
    std::ifstream in(file);
    std::stringstream read;
    read << in.rdbuf();
    const std::string code = withoutComments(read.str());
    static const std::set<std::string, std::less<>>
        conversions{"QStringLiteral", "string", "QString", "fromStdString", "fromUtf8", "string_view", "qs"};
    // where each literal lies: the brackets and semicolons inside one are text, not code
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] != '"' && code[i] != '\'') {
            continue;
        }
        std::size_t end = i + 1;
        while (end < code.size() && code[end] != code[i]) {
            end += code[end] == '\\' ? 2 : 1;
        }
        spans.emplace_back(i, end);
        i = end;
    }
    std::vector<bool> inLiteral(code.size(), false);
    for (const auto &[start, end] : spans) {
        std::fill(inLiteral.begin() + static_cast<std::ptrdiff_t>(start),
            inLiteral.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, code.size())),
            true);
    }
    std::vector<Literal> found;
    for (const auto &[i, end] : spans) {
        if (code[i] != '"') {
            continue;
        }
        Literal literal{code.substr(i + 1, end - i - 1),
            {},
            1 + static_cast<int>(std::count(code.begin(), code.begin() + i, '\n'))};
        int depth = 0;
        for (std::size_t k = i; k-- > 0;) {
            const char c = code[k];
            if (inLiteral[k]) {
                continue;
            }
            if (c == ')' || c == ']' || c == '}') {
                ++depth;
            } else if ((c == '(' || c == '[' || c == '{') && depth-- == 0) {
                depth = 0;
                literal.call = c == '(' ? callBefore(code, k) : std::string();
                if (!conversions.contains(literal.call)) {
                    break;
                }
            } else if (c == ';' && depth == 0) {
                break;
            }
        }
        found.push_back(std::move(literal));
    }
    return found;
}

} // namespace

TEST(WordsInPlace, EverySentenceAUserReadsComesFromATextTable)
{
    // the programs' errors and notices that reach a window, a terminal, a browser's log or the desktop's own
    // settings; what only the log reads may stay in the program's words
    const char *const sources[] = {
        "Platform/UserDesktopEntry.cpp",
        "Platform/HttpFetch.cpp",
        "Platform/Appcast.cpp",
        "Platform/UpdateChecker.cpp",
        "Platform/PortalHotKeys.cpp",
        "Platform/InstanceClient.cpp",
        "Platform/SingleInstance.cpp",
        "BrantleNativeHost/HostManifest.cpp",
        "BrantleNativeHost/main.cpp",
        "Brantle/model/BrantleModel.cpp",
        "Brantle/model/SettingsFileWatch.cpp",
        "Brantle/model/ProfileReader.cpp",
    };
    // the calls whose texts only the log reads
    static const std::set<std::string, std::less<>>
        logs{"trace", "debug", "info", "warn", "error", "critical", "keepDamagedCopy"};
    // names of files and interfaces, and a manifest's description, which browsers show nowhere
    static const std::set<std::string, std::less<>> notShown{"Local State",
        "Local State: ",
        "Profile Groups",
        "D-Bus Interface",
        "Hands links from the Brantle browser extension to Brantle"};
    // words of a sentence: two words with a blank between them
    static const std::regex sentence(R"([A-Za-z']+ [A-Za-z']+)");
    for (const char *source : sources) {
        const fs::path file = fs::path(BRANTLE_SOURCE_DIR) / source;
        ASSERT_TRUE(fs::exists(file)) << file;
        for (const Literal &literal : literalsOf(file)) {
            if (!std::regex_search(literal.text, sentence) || logs.contains(literal.call)
                || literal.call == "static_assert" || notShown.contains(literal.text)) {
                continue;
            }
            ADD_FAILURE() << source << ":" << literal.line << ": \"" << literal.text << "\" is written in place";
        }
    }
    // the momentary window that reads the clipboard under Wayland is named in the desktop's task switcher
    for (const Literal &literal : literalsOf(fs::path(BRANTLE_SOURCE_DIR) / "Platform/FocusedClipboard.cpp")) {
        EXPECT_NE(literal.call, "xdg_toplevel_set_title") << literal.line << ": \"" << literal.text << "\"";
    }
}
