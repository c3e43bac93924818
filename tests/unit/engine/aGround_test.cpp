// Rounding by probe without a database: a rounding table that was never loaded.
#include "engine/aGround.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RoundingUnloaded, WithoutCallbacksNothingRunsAndEveryPunchGetsNoStep) {
  TGround ground;
  ground.LoadAll();
  ground.SetPsid(20);
  ground.AddRecord({.pkey = 0, .tid = 1, .so = 1, .psid = 20, .dpr = 2, .dod = 2, .den = 2});
  ground.DeleteRecord({.pkey = 101});
  EXPECT_EQ(ground.Psid(), 20);
  EXPECT_FALSE(ground.kGroundAll().Active());

  RGroundRec rec{.pkey = 5, .tid = 1, .so = 1, .sp = 4, .psid = 20, .dpr = 3, .dod = 3, .den = 3};
  EXPECT_FALSE(ground.GetZao(rec));
  EXPECT_EQ(rec.dpr, 3);
  ground.DoDynZao(nullptr, rec);
  EXPECT_EQ(rec.pkey, -1);
  EXPECT_EQ(rec.dpr, 0);
  EXPECT_EQ(rec.dod, 0);
  EXPECT_EQ(rec.den, 0);
  EXPECT_EQ(rec.sp, 4);
}

} // namespace
} // namespace engine
