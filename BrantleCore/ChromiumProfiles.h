// Reads the profiles listed in a Chromium-family "Local State" file, in the browser's order.
#pragma once

#include <string_view>
#include <vector>

#include "BrantleCore/BrantleSettings.h"

namespace brantle::ChromiumProfiles
{

/// The profiles listed in the bytes of a Chromium-family "Local State" file: "profiles_order" first, then the
/// others by `precedes`; the system and guest profiles left out. Throws gantrix::DecodingError when the bytes are
/// no JSON document and ProfileReadError (notAList) when the document has no profile list.
[[nodiscard]] std::vector<Profile> parse(std::string_view bytes);

/// True when folder `a` comes before folder `b` among the folders "profiles_order" does not place: "Default"
/// first, then as a file browser sorts names.
bool precedes(std::string_view a, std::string_view b);

} // namespace brantle::ChromiumProfiles
