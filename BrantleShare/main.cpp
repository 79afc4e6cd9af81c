// brantle-share: hands the first link among its items to Brantle, as a link shared by the user, when it is a web or
// mail link.
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "BrantleShare/AppHandOff.h"
#include "BrantleShare/ShareRequest.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Text.h"

// BrantleShare/Resources/Info.json, compiled in.
extern const char *const shareInfoJson;

namespace
{

// More than any list of links someone pipes in; the rest is not read.
constexpr std::size_t maxInput = 1024 * 1024;
// The longest line kept: the longest link a program can take, and a carriage return.
constexpr std::size_t maxLine = 128 * 1024;

// The lines of the standard input up to the first one that is too long to hold a link, which is never kept
// whole; `overLong` tells whether there was one.
struct Input {
    std::vector<std::string> lines;
    bool overLong = false;
};

Input inputLines()
{
    Input input;
    if (::isatty(STDIN_FILENO) != 0) {
        return input;
    }
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    std::string line;
    const auto keep = [&input](std::string text) {
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        input.lines.push_back(std::move(text));
    };
    while (!input.overLong && total < maxInput) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stdin);
        if (got == 0) {
            break;
        }
        total += got;
        std::string_view chunk(buffer.data(), got);
        while (!chunk.empty() && !input.overLong) {
            const auto end = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, end);
            if (line.size() + piece.size() > maxLine) {
                input.overLong = true;
                break;
            }
            line.append(piece);
            if (end == std::string_view::npos) {
                break;
            }
            keep(std::move(line));
            line.clear();
            chunk.remove_prefix(end + 1);
        }
    }
    if (!input.overLong && !line.empty()) {
        keep(std::move(line));
    }
    return input;
}

} // namespace

int main(int argc, char **argv)
{
    gantrix::Bundle::registerMainInfo(nlohmann::json::parse(shareInfoJson));
    brantle::ShareRequest::Arguments args =
        brantle::ShareRequest::arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (args.help) {
        std::cout << "Usage: brantle-share [--] ITEM...\n"
                     "Sends the first link among the items to Brantle, which routes it as a shared link, when it\n"
                     "is a web or mail link. Text before it is passed over; nothing after it is sent.\n"
                     "Ends with status 1, saying why, when nothing was sent.\n"
                     "Without items the lines of the standard input are the items.\n"
                     "-h and --help count only before the first item; after it, and after --, every argument\n"
                     "is an item.\n";
        return 0;
    }
    std::vector<std::string> items = std::move(args.items);
    bool overLong = false;
    if (items.empty()) {
        Input input = inputLines();
        items = std::move(input.lines);
        overLong = input.overLong;
    }
    using brantle::ShareRequest::Refusal;
    const auto outcome = brantle::ShareRequest::handOff(items);
    const auto *refused = std::get_if<Refusal>(&outcome);
    if (refused != nullptr && *refused == Refusal::noLink && overLong) {
        // the line that was not read may have been the link: saying nothing would lose it
        std::cerr << "brantle-share: a line of more than " << maxLine
                  << " bytes was not read: a link that long cannot be handed over\n";
        return 1;
    }
    // whoever shared something expects a link to open: a run that sends nothing says so
    if (refused != nullptr) {
        switch (*refused) {
        case Refusal::noLink:
            std::cerr << "brantle-share: no link among the items; nothing was sent to Brantle\n";
            break;
        case Refusal::notWebOrMail:
            std::cerr << "brantle-share: the first link is not a web or mail link (a file, say); nothing was sent to "
                         "Brantle\n";
            break;
        case Refusal::notWritable:
            std::cerr << "brantle-share: the first link cannot be handed over as it is written "
                         "(it is not valid UTF-8); nothing was sent\n";
            break;
        }
        return 1;
    }
    const std::string &url = std::get<std::string>(outcome);
    brantle::AppHandOff::settleSessionBus();
    std::string error;
    if (!brantle::AppHandOff::open(url, &error)) {
        // the bus's words may carry a terminal's control sequences
        std::cerr << "brantle-share: the link didn't reach Brantle: " << gantrix::Text::printable(error) << '\n';
        return 1;
    }
    return 0;
}
