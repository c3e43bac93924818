// Fund definitions: the choice of a fund by key, the row of a deleted fund, and the name list.
#include "engine/eFondy.h"

#include <gtest/gtest.h>

#include "support/memtable_rows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using testsupport::Walk;

// FONDYRES rows as the data module loads them: 19 paid-out overtime, 25 a withdrawal of
// compensatory leave, 38 a fund whose key looks like the carried-over balance's probe number.
class Funds : public ::testing::Test {
protected:
  Funds() {
    testsupport::Build(source_,
                       {{"PKEY", TFieldType::ftInteger},
                        {"NAZEV", TFieldType::ftString, 30},
                        {"PRICITEJ_K_FONDU", TFieldType::ftSmallint},
                        {"PLUS_DNY", TFieldType::ftSmallint},
                        {"NHVOLNO", TFieldType::ftSmallint}},
                       {{int64_t{25}, "NPP výběr", int64_t{1}, int64_t{1}, int64_t{2}},
                        {int64_t{19}, "Proplaceno", int64_t{0}, int64_t{0}, int64_t{0}},
                        {int64_t{38}, "Služba", int64_t{1}, memtable::Value(), int64_t{3}},
                        {int64_t{21}, "NPP registrace", int64_t{1}, int64_t{0}, int64_t{1}}});
    source_.FieldByName("NAZEV").DisplayLabel = "Název";
    fondy_.loadFromDataSet(source_);
  }

  memtable::TkbmMemTable source_{"kfondy"};
  TFondyDef fondy_;
};

TEST_F(Funds, AKeyBelowTwentyIsAProbeNumber) {
  const struct {
    int key, pkey;
    const char *name;
  } cases[] = {
      {5, 25, "NPP výběr"},      {25, 25, "NPP výběr"},  {18, 38, "Služba"},
      {38, 38, "Služba"},        {-1, 19, "Proplaceno"}, {1, 21, "NPP registrace"},
      {20, 20, "Vymazaný fond"},
  };
  for (const auto &c : cases) {
    fondy_.SetKey(c.key);
    EXPECT_EQ(fondy_.key(), c.pkey) << c.key;
    EXPECT_EQ(fondy_.Field("PKEY"), memtable::Value(int64_t{c.pkey})) << c.key;
    EXPECT_EQ(fondy_.Field("NAZEV"), memtable::Value(std::string(c.name))) << c.key;
  }
  // An empty column reads as null.
  fondy_.SetKey(38);
  EXPECT_TRUE(memtable::IsNull(fondy_.Field("PLUS_DNY")));
  EXPECT_EQ(fondy_.FieldInt("PRICITEJ_K_FONDU"), 1);
  EXPECT_DOUBLE_EQ(fondy_.FieldDouble("NHVOLNO"), 3);
}

TEST_F(Funds, AnUnknownKeyReadsAsADeletedFund) {
  fondy_.SetKey(7);
  EXPECT_EQ(fondy_.key(), 27);
  EXPECT_EQ(fondy_.Field("NAZEV"), memtable::Value(std::string("Vymazaný fond")));
  EXPECT_EQ(fondy_.FieldInt("PRICITEJ_K_FONDU"), 0);
  EXPECT_TRUE(memtable::IsNull(fondy_.Field("PLUS_DNY")));
  EXPECT_TRUE(memtable::IsNull(fondy_.Field("NHVOLNO")));

  // The row stays: the same key finds it, and no second one is added.
  fondy_.SetKey(25);
  fondy_.SetKey(27);
  EXPECT_EQ(fondy_.Field("NAZEV"), memtable::Value(std::string("Vymazaný fond")));
  EXPECT_EQ(Walk(fondy_.kmf(), "PKEY"), "25,19,38,21,27");
  // The name list is left as it was loaded, and the source table is not touched.
  EXPECT_EQ(fondy_.TSf().size(), 4u);
  EXPECT_EQ(source_.RecordCount(), 4);
}

TEST_F(Funds, TheNameListMarksCompensatoryLeave) {
  std::vector<std::string> texts;
  std::vector<int> keys, marks;
  for (const RFondName &name : fondy_.TSf()) {
    texts.push_back(name.Text);
    keys.push_back(name.Res.pkey);
    marks.push_back(name.Res.nhVolno);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"NPP výběr [NPP výběr]", "Proplaceno", "Služba",
                                             "NPP registrace [NPP registrace]"}));
  EXPECT_EQ(keys, (std::vector<int>{25, 19, 38, 21}));
  EXPECT_EQ(marks, (std::vector<int>{2, 0, 3, 1}));
}

TEST_F(Funds, ALoadReplacesTheDefinitions) {
  fondy_.SetKey(7); // appends the deleted fund's row
  EXPECT_EQ(fondy_.kmf().FieldByName("NAZEV").DisplayLabel, "Název");
  memtable::TkbmMemTable other;
  testsupport::Build(other,
                     {{"PKEY", TFieldType::ftInteger},
                      {"NAZEV", TFieldType::ftString, 30},
                      {"PRICITEJ_K_FONDU", TFieldType::ftSmallint},
                      {"NHVOLNO", TFieldType::ftSmallint}},
                     {{int64_t{30}, "Lékař", int64_t{1}, int64_t{0}}});
  fondy_.loadFromDataSet(other);
  EXPECT_EQ(Walk(fondy_.kmf(), "PKEY"), "30");
  ASSERT_EQ(fondy_.TSf().size(), 1u);
  EXPECT_EQ(fondy_.TSf()[0].Text, "Lékař");
  EXPECT_THROW(fondy_.Field("PLUS_DNY"), memtable::EDatabaseError);
}

} // namespace
} // namespace engine
