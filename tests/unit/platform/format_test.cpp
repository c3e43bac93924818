#include "platform/rtl/format.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace rtl {
namespace {

TEST(Format, Placeholders) { EXPECT_EQ(Format("%d ms", {42}), "42 ms"); }

} // namespace
} // namespace rtl
