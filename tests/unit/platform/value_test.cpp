/*
 * Tests CompareValues, which orders Values for an index, and the Czech-aware case folding beside
 * it. Null sorts before everything. Integers, doubles and booleans compare by numeric value, and
 * text sorts after numbers. Text follows Czech alphabet order, where "ch" comes after "h", with
 * lower case first unless the comparison ignores case.
 */
#include "platform/memtable/value.h"

#include <gtest/gtest.h>

#include "platform/memtable/textcase.h"

namespace memtable {
namespace {

// Every case is also checked with its operands swapped, so the order must be antisymmetric.
// 9007199254740993 and 9007199254740992 are equal as doubles, so integers must be compared
// exactly.
TEST(CompareValues, IndexOrder) {
  const Value null;
  const struct {
    Value a, b;
    bool caseInsensitive;
    int expected;
  } cases[] = {
      {null, null, false, 0},
      {null, int64_t{-5}, false, -1},
      {std::string(""), null, false, 1},
      {int64_t{2}, 2.0, false, 0},
      {int64_t{2}, 2.5, false, -1},
      {int64_t{-3}, int64_t{-30}, false, 1},
      {int64_t{9007199254740993}, int64_t{9007199254740992}, false, 1},
      {true, int64_t{1}, false, 0},
      {false, true, false, -1},
      {std::string("abc"), std::string("abd"), false, -1},
      {std::string("Abc"), std::string("abc"), false, 1}, // lower case first
      {std::string("Černý"), std::string("Dvořák"), false, -1},
      {std::string("Chalupa"), std::string("Hrubý"), false, 1},
      {std::string("Abc"), std::string("abc"), true, 0},
      {std::string("Žák"), std::string("žák"), true, 0},
      {std::string("a"), int64_t{5}, false, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CompareValues(c.a, c.b, c.caseInsensitive), c.expected);
    // Swapping the operands must negate the result, and 0 must stay 0.
    EXPECT_EQ(CompareValues(c.b, c.a, c.caseInsensitive), -c.expected);
  }
}

// Folding covers Czech letters and Latin-1 ones such as ÿ to Ÿ, leaves ß alone and passes an
// invalid byte through unchanged. SameText compares whole strings, so a longer one with the same
// start differs.
TEST(TextCase, CzechLettersFold) {
  EXPECT_EQ(UpperCaseText("příliš žluťoučký kůň ďábel ňůé"), "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ĎÁBEL ŇŮÉ");
  EXPECT_EQ(UpperCaseText("gid_idx äöüß ÿ"), "GID_IDX ÄÖÜß Ÿ");
  EXPECT_EQ(UpperCaseText("a\xFFz"), "A\xFFZ");
  EXPECT_TRUE(SameText("PrazdnyDen", "PRAZDNYDEN"));
  EXPECT_FALSE(SameText("GID", "GIDS"));
}

} // namespace
} // namespace memtable
