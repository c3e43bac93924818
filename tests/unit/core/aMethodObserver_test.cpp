#include "core/aMethodObserver.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(TMultiEvent, Empty) { EXPECT_EQ(TMultiEvent().Count(), 0); }

} // namespace
} // namespace core
