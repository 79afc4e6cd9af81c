// Tests of Request: its link kind and equality over every field.
#include "BrantleCore/Request.h"

#include <gtest/gtest.h>

namespace
{

using brantle::Keys;
using brantle::LinkKind;
using brantle::Request;
using brantle::Source;

// The kind comes from the scheme whatever its case, so HTTPS gives the web kind and tel gives tel;
// equality fails when only the keys or only the source app differ.
TEST(Request, KnowsItsKindAndComparesEveryField)
{
    const Request request{gantrix::Url::parse("HTTPS://example.com/").value(), Source{Source::App{"com.x"}}, Keys{}};
    EXPECT_EQ(request.kind(), LinkKind::web());
    EXPECT_EQ((Request{gantrix::Url::parse("tel:+1").value(), Source{}, Keys{}}.kind()), LinkKind("tel"));

    Request other = request;
    EXPECT_EQ(other, request);
    other.keys = Keys::shift;
    EXPECT_NE(other, request);
    other = request;
    other.source = Source{Source::App{"com.y"}};
    EXPECT_NE(other, request);
}

} // namespace
