#include "BrantleCore/Request.h"

namespace brantle
{

LinkKind Request::kind() const
{
    return LinkKind::of(url);
}

} // namespace brantle
