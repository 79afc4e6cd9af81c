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

#include "BrantleCore/WordsCommands.h"
#include "BrantleShare/AppHandOff.h"
#include "BrantleShare/HandOff.h"
#include "BrantleShare/ShareRequest.h"
#include "GantrixKit/Bundle.h"
#include "GantrixKit/Text.h"

// BrantleShare/Resources/Info.json, compiled in.
extern const char *const shareInfoJson;

namespace
{

// More than any list of links someone pipes in; the rest is not read.
constexpr std::size_t maxInput = 1024 * 1024;
// Lines too long for a link are read past, not kept, up to this much input in all.
constexpr std::size_t maxRead = 16 * 1024 * 1024;

// The lines of the standard input; a line too long to hold a link is skipped and said so, and the lines after it
// are read on.
std::vector<std::string> inputLines()
{
    if (::isatty(STDIN_FILENO) != 0) {
        return {};
    }
    brantle::ShareRequest::InputLines input;
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    bool ended = false;
    while (input.keptBytes() < maxInput && total < maxRead) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stdin);
        if (got == 0) {
            ended = true;
            break;
        }
        total += got;
        input.add(std::string_view(buffer.data(), got));
    }
    // a line cut off by the bound may be a link cut short: only a line that ended counts
    ended = ended || std::fread(buffer.data(), 1, 1, stdin) == 0;
    if (ended) {
        input.finish();
    }
    for (const brantle::ShareRequest::SkippedLine &skipped : input.skipped()) {
        std::cerr << "brantle-share: " << brantle::ShareRequest::skippedNotice(skipped) << '\n';
    }
    if (!ended) {
        std::cerr << "brantle-share: " << brantle::Words::shareInputNotRead(static_cast<long long>(total)) << '\n';
    }
    return input.lines();
}

} // namespace

int main(int argc, char **argv)
{
    gantrix::Bundle::registerMainInfo(nlohmann::json::parse(shareInfoJson));
    brantle::ShareRequest::Arguments args =
        brantle::ShareRequest::arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (args.help) {
        std::cout << brantle::Words::shareHelp(brantle::HandOff::appName);
        return 0;
    }
    std::vector<std::string> items = std::move(args.items);
    if (items.empty()) {
        items = inputLines();
    }
    using brantle::ShareRequest::Refusal;
    const auto outcome = brantle::ShareRequest::handOff(items);
    const auto *refused = std::get_if<Refusal>(&outcome);
    // whoever shared something expects a link to open: a run that sends nothing says so
    if (refused != nullptr) {
        switch (*refused) {
        case Refusal::noLink:
            std::cerr << "brantle-share: " << brantle::Words::shareNoLink(brantle::HandOff::appName) << '\n';
            break;
        case Refusal::notWebOrMail:
            std::cerr << "brantle-share: " << brantle::Words::shareNotWebOrMail(brantle::HandOff::appName) << '\n';
            break;
        case Refusal::notWritable:
            std::cerr << "brantle-share: " << brantle::Words::shareNotWritable() << '\n';
            break;
        }
        return 1;
    }
    const std::string &url = std::get<std::string>(outcome);
    brantle::AppHandOff::settleSessionBus();
    std::string error;
    if (!brantle::AppHandOff::open(url, &error)) {
        // the bus's words may carry a terminal's control sequences
        std::cerr << "brantle-share: "
                  << brantle::Words::linkNotReached(brantle::HandOff::appName, gantrix::Text::printable(error)) << '\n';
        return 1;
    }
    return 0;
}
