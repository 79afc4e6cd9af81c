// PickerRequest: the request, the decided link and the choices the picker shows for it.
#pragma once

#include <vector>

#include "BrantleCore/Browsers.h"
#include "BrantleCore/Request.h"
#include "GantrixKit/Url.h"
#include "Platform/Launcher.h"

namespace brantle
{

/// What the picker shows: the request as it arrived, the decided link and the choices offered for it.
struct PickerRequest {
    /// The request as it arrived (link, source, held keys).
    Request request;
    /// The decided link: tracking parameters removed and a rule's rewrite applied.
    gantrix::Url url;
    /// What the picker offers for the decided link.
    std::vector<Browsers::Choice> choices;
    /// The tokens of the click that brought the link: the picker is brought to the front with them.
    platform::Activation activation{};

    bool operator==(const PickerRequest &) const = default;
};

} // namespace brantle
