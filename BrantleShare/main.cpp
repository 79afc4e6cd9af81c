// brantle-share: hands the first link among its arguments to Brantle, as a link shared by the user.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "BrantleShare/AppHandOff.h"
#include "BrantleShare/ShareRequest.h"
#include "GantrixKit/Bundle.h"

// BrantleShare/Resources/Info.json, compiled in.
extern const char *const shareInfoJson;

namespace
{

// More than any list of links someone pipes in; the rest is not read.
constexpr std::size_t maxInput = 1024 * 1024;

// The lines of the standard input, when it is not a terminal.
std::vector<std::string> inputLines()
{
    std::vector<std::string> lines;
    if (::isatty(STDIN_FILENO) != 0) {
        return lines;
    }
    std::size_t total = 0;
    std::string line;
    while (total < maxInput && std::getline(std::cin, line)) {
        total += line.size() + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    gantrix::Bundle::registerMainInfo(nlohmann::json::parse(shareInfoJson));
    std::vector<std::string> items;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << "Usage: brantle-share LINK...\n"
                         "Sends the first link to Brantle, which routes it as a shared link.\n"
                         "Only web and mail links are sent; other items are passed over.\n"
                         "Without arguments the lines of the standard input are the items.\n";
            return 0;
        }
        items.emplace_back(arg);
    }
    if (items.empty()) {
        items = inputLines();
    }
    const auto url = brantle::ShareRequest::openURL(items);
    if (!url) {
        // nothing to send is not a failure: the request is simply done
        return 0;
    }
    std::string error;
    if (!brantle::AppHandOff::open(*url, &error)) {
        std::cerr << "brantle-share: the link didn't reach Brantle: " << error << '\n';
        return 1;
    }
    return 0;
}
