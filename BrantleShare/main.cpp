// brantle-share: hands the first link among its arguments to Brantle, as a link shared by the user.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "BrantleShare/AppHandOff.h"
#include "BrantleShare/ShareRequest.h"
#include "GantrixKit/Bundle.h"

// BrantleShare/Resources/Info.json, compiled in.
extern const char *const shareInfoJson;

int main(int argc, char **argv)
{
    gantrix::Bundle::registerMainInfo(nlohmann::json::parse(shareInfoJson));
    std::vector<std::string> items;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << "Usage: brantle-share LINK...\n"
                         "Sends the first link to Brantle, which routes it as a shared link.\n"
                         "Only web and mail links are sent; other items are passed over.\n";
            return 0;
        }
        items.emplace_back(arg);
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
