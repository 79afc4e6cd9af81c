// A desktop entry's Exec line: reading it into arguments and quoting arguments into it.
#include "Platform/ExecLine.h"

#include <algorithm>

namespace platform::ExecLine
{

namespace
{

// The letters that may follow "%" in a field code. withoutFieldCodes and isLoneFieldCode test
// against this set; withLinks accepts only u, U and "%".
constexpr std::string_view fieldCodes = "fFuUdDnNickvm";
// Characters that make quote wrap an argument in double quotes. "%" is not among them because
// quote doubles it instead.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

// Removes field codes inside one argument; "%%" stays a single "%".
std::string withoutFieldCodes(std::string_view token)
{
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // A "%" that ends the token has no code after it and is copied as it stands, so "50%"
        // stays "50%".
        if (token[i] == '%' && i + 1 < token.size()) {
            if (token[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // A known code is dropped with its "%": "--file=%f" becomes "--file=". An unknown one
            // such as "%z" keeps both characters.
            if (fieldCodes.find(token[i + 1]) != std::string_view::npos) {
                ++i;
                continue;
            }
        }
        out += token[i];
    }
    return out;
}

bool isMarker(std::string_view token)
{
    return token == "@@" || token == "@@u" || token == "@@f";
}

bool isLoneFieldCode(std::string_view token)
{
    return token.size() == 2 && token[0] == '%' && fieldCodes.find(token[1]) != std::string_view::npos;
}

// Splits the line as the desktop-entry rules say: blanks separate, double quotes group with backslash escapes;
// single quotes group literally as the shell does, which desktop files in the wild rely on.
std::optional<std::vector<std::string>> tokens(std::string_view exec)
{
    std::vector<std::string> out;
    std::string current;
    // A token is marked by inToken rather than by a non-empty current, so a quoted "" still yields
    // an empty argument.
    bool inToken = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inToken) {
                out.push_back(std::move(current));
                current.clear();
                inToken = false;
            }
            continue;
        }
        inToken = true;
        if (c == '"') {
            bool closed = false;
            for (++i; i < exec.size(); ++i) {
                if (exec[i] == '"') {
                    closed = true;
                    break;
                }
                // Inside double quotes a backslash escapes only the quote, backquote, dollar and
                // backslash. Before any other character it is kept, so "a\b" reads as a\b.
                if (exec[i] == '\\' && i + 1 < exec.size()
                    && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                current += exec[i];
            }
            // An unclosed double quote makes the whole line unreadable rather than taking its rest
            // as one argument.
            if (!closed) {
                return std::nullopt;
            }
        } else if (c == '\'') {
            const auto end = exec.find('\'', i + 1);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            // Single-quoted text is taken without any escapes, so 'a\b c' reads as a\b c.
            current += exec.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '\\' && i + 1 < exec.size()) {
            // Outside quotes a backslash takes the next character literally. A backslash that ends
            // the line falls to the last branch and is kept.
            current += exec[++i];
        } else {
            current += c;
        }
    }
    if (inToken) {
        out.push_back(std::move(current));
    }
    return out;
}

} // namespace

std::optional<std::vector<std::string>> program(std::string_view exec)
{
    auto split = tokens(exec);
    if (!split) {
        return std::nullopt;
    }
    std::vector<std::string> argv;
    for (const std::string &token : *split) {
        // A token that is nothing but a field code or a forwarding marker is dropped whole.
        if (isLoneFieldCode(token) || isMarker(token)) {
            continue;
        }
        std::string arg = withoutFieldCodes(token);
        // an argument that held only field codes is gone, an empty one given on purpose stays
        if (arg.empty() && !token.empty()) {
            continue;
        }
        argv.push_back(std::move(arg));
    }
    // The first argument is the program, so an empty first argument fails just as an empty line
    // does.
    if (argv.empty() || argv.front().empty()) {
        return std::nullopt;
    }
    return argv;
}

std::optional<std::vector<std::string>> withLinks(std::string_view exec, const std::vector<std::string> &links)
{
    // Refusing every quote and backslash leaves tokens splitting on blanks alone, so each token is
    // exactly as written.
    if (links.empty() || exec.find_first_of("\"'\\") != std::string_view::npos) {
        return std::nullopt;
    }
    auto split = tokens(exec);
    // the program itself is never filled in
    if (!split || split->empty() || split->front().find('%') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> argv;
    int linkCodes = 0;
    for (const std::string &token : *split) {
        if (isMarker(token)) {
            return std::nullopt;
        }
        std::string arg;
        for (std::size_t i = 0; i < token.size(); ++i) {
            // A "%" at the end of a token is copied literally.
            if (token[i] != '%' || i + 1 == token.size()) {
                arg += token[i];
                continue;
            }
            const char code = token[++i];
            if (code == '%') {
                arg += '%';
            } else if (code == 'U' && token == "%U") {
                ++linkCodes;
                argv.insert(argv.end(), links.begin(), links.end());
            } else if ((code == 'u' || code == 'U') && links.size() == 1) {
                ++linkCodes;
                arg += links.front();
            } else {
                return std::nullopt;
            }
        }
        if (token != "%U") {
            argv.push_back(std::move(arg));
        }
    }
    // No link code would drop the links, and two would pass them twice; both cases are refused.
    if (linkCodes != 1) {
        return std::nullopt;
    }
    return argv;
}

std::string quote(std::string_view argument)
{
    // Every "%" is doubled first so that reading the line back gives one "%".
    std::string doubled;
    for (const char c : argument) {
        doubled += c;
        if (c == '%') {
            doubled += '%';
        }
    }
    // An empty argument is quoted to "" so that it survives as an argument instead of vanishing
    // between blanks.
    const bool needsQuotes = argument.empty() || std::any_of(argument.begin(), argument.end(), [](char c) {
        return reserved.find(c) != std::string_view::npos;
    });
    if (!needsQuotes) {
        return doubled;
    }
    std::string out = "\"";
    for (const char c : doubled) {
        // Escapes exactly the characters that tokens unescapes inside double quotes: "a$b c"
        // becomes "a\$b c" inside quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string join(const std::vector<std::string> &arguments)
{
    std::string line;
    for (const std::string &arg : arguments) {
        if (!line.empty()) {
            line += ' ';
        }
        line += quote(arg);
    }
    return line;
}

} // namespace platform::ExecLine
