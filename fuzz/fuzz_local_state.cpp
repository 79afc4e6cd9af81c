// Fuzz target for reading Chromium-family profile lists from a browser's Local State file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "BrantleCore/ChromiumProfiles.h"
#include "BrantleCore/Profiles.h"
#include "GantrixKit/DecodingError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        for (const auto &profile : brantle::ChromiumProfiles::parse(bytes)) {
            // the guest and system profiles never come through, and every profile has a name
            if (profile.id == "System Profile" || profile.id == "Guest Profile" || profile.name.empty()) {
                std::abort();
            }
        }
    } catch (const gantrix::DecodingError &) {
    } catch (const brantle::ProfileReadError &) {
    }
    return 0;
}
