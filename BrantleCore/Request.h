// Request: one incoming link with its source and the modifier keys held at the click.
#pragma once

#include "BrantleCore/Keys.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Source.h"
#include "GantrixKit/Url.h"

namespace brantle
{

/// One incoming link with its source and the modifier keys held at the click; never stored.
struct Request {
    gantrix::Url url;
    Source source;
    Keys keys;

    /// The kind of the link's scheme ("" when it has none).
    LinkKind kind() const;

    bool operator==(const Request &) const = default;
};

} // namespace brantle
