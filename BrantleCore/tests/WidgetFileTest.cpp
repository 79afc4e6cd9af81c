// Tests of WidgetFile: the file's name from the scheme and suffix.
#include "BrantleCore/WidgetFile.h"

#include <gtest/gtest.h>

namespace brantle
{
namespace
{

TEST(WidgetFile, NameIsSchemeAndSuffix)
{
    EXPECT_EQ(WidgetFile::name("brantle"), "brantle-widget.json");
    EXPECT_EQ(WidgetFile::name("Brantle-Dev"), "Brantle-Dev-widget.json");
}

} // namespace
} // namespace brantle
