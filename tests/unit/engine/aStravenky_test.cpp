// The meal-voucher settings without a database: the defaults and the missing callbacks.
#include "engine/aStravenky.h"

#include <gtest/gtest.h>

#include "support/memtable_rows.h"

namespace engine {
namespace {

using testsupport::MessageOf;

TEST(MealVouchers, WithoutCallbacksNothingIsLoadedOrSaved) {
  TStravenky stravenky;
  EXPECT_DOUBLE_EQ(stravenky.MinimalDen(), 4.0 / 24);
  EXPECT_FALSE(stravenky.IsExcluded(7)); // nothing loaded: nobody excluded
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { stravenky.SetOnDataSet(nullptr); }),
            "Neni nastaven CallBack TStraveky.OnDataSet");
  EXPECT_EQ(MessageOf<rtl::Exception>([&] {
              stravenky.SetExcludedGroupsTS({{"Sklad", 11}});
            }),
            "Neni nastaven callback TStravenky.OnSql");
  ASSERT_EQ(stravenky.ExcludedGroupsTS().size(), 1u); // the list is taken all the same
}

} // namespace
} // namespace engine
