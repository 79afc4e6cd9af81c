// Request: one incoming link with its source and held keys, and its link kind.
#include "BrantleCore/Request.h"

namespace brantle
{

LinkKind Request::kind() const
{
    return LinkKind::of(url);
}

} // namespace brantle
