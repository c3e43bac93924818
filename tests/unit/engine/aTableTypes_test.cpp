// The day-row table: its fields as the writers name them, the order of a day's rows under
// di_idx, the print filter, and the limits of its text and REZ fields.
#include "engine/aTableTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "support/memtable_rows.h"

namespace engine {
namespace {

using memtable::TDataSetState;
using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::MessageOf;
using testsupport::Walk;

constexpr int64_t Day = 45000;

class DayRows : public ::testing::Test {
protected:
  DayRows() { CreatekTb(kTb); }

  // Appends and posts a row of person gid on day di, named in SONDA for the walks. Its POMKEY is
  // made from its own PKEY as kind says, or left empty without a kind.
  void Row(const char *name, int64_t gid, int64_t di, std::optional<TPomKey> kind, int bUcet = 0,
           int prazdnyDen = -1) {
    kTb.Append();
    kTb.FieldByName("SONDA").SetAsString(name);
    kTb.FieldByName("GID").SetAsInteger(gid);
    kTb.FieldByName("DI").SetAsInteger(di);
    if (kind)
      kTb.FieldByName("pomkey").SetAsInteger(PomKey(*kind, kTb.FieldByName("pkey").AsInteger()));
    if (bUcet != 0)
      kTb.FieldByName("bUcet").SetAsInteger(bUcet);
    if (prazdnyDen >= 0)
      kTb.FieldByName("PrazdnyDen").SetAsInteger(prazdnyDen);
    kTb.Post();
  }

  TkbmMemTable kTb{"kTb"};
};

constexpr TPomKey Punch = TPomKey::Punch;
constexpr TPomKey AfterPunch = TPomKey::AfterPunch;
constexpr TPomKey DayTotal = TPomKey::DayTotal;
constexpr TPomKey BeforeCloser = TPomKey::BeforeCloser;
constexpr TPomKey OwnKey = TPomKey::OwnKey;

TEST_F(DayRows, FieldsAreFoundUnderTheWritersSpellings) {
  const struct {
    const char *written, *declared;
    TFieldType type;
    int size;
  } cases[] = {
      {"pkey", "PKEY", TFieldType::ftAutoInc, 0},
      {"POMKEY", "PomKey", TFieldType::ftInteger, 0},
      {"BEDIT", "bEdit", TFieldType::ftWord, 0},
      {"prazdnyden", "PRAZDNYDEN", TFieldType::ftSmallint, 0},
      {"markstart", "MarkStart", TFieldType::ftBoolean, 0},
      {"denvtydnu", "DENVTYDNU", TFieldType::ftString, 3},
      {"Prescass", "PRESCASS", TFieldType::ftString, 20},
      {"Poznamka", "poznamka", TFieldType::ftString, 100},
      {"etime", "eTime", TFieldType::ftTime, 0},
      {"KSOUCET", "ksoucet", TFieldType::ftDateTime, 0},
      {"dt", "DT", TFieldType::ftFloat, 0},
      {"cas", "CAS", TFieldType::ftBytes, 15},
      {"Rez", "REZ", TFieldType::ftLargeint, 0},
      {"fondIndex", "fondindex", TFieldType::ftSmallint, 0},
      // fondsuma is the float amount, never the time field that only carries the label "fsuma".
      {"fondsuma", "fondSuma", TFieldType::ftFloat, 0},
      {"FONDSUMA2", "fondsuma2", TFieldType::ftTime, 0},
      {"obaftmid", "obAFtMid", TFieldType::ftFloat, 0},
      {"nhrezi", "nhRezI", TFieldType::ftInteger, 0},
  };
  for (const auto &c : cases) {
    memtable::TField &f = kTb.FieldByName(c.written);
    EXPECT_EQ(f.FieldName(), c.declared) << c.written;
    EXPECT_EQ(f.DataType(), c.type) << c.written;
    EXPECT_EQ(f.Size(), c.size) << c.written;
  }

  ASSERT_EQ(kTb.FieldCount(), 120);
  EXPECT_EQ(kTb.Fields(0).FieldName(), "PKEY");
  EXPECT_EQ(kTb.Fields(48).FieldName(), "fondindex");
  EXPECT_EQ(kTb.Fields(119).FieldName(), "nhRezI");
  std::string required;
  for (int i = 0; i < kTb.FieldCount(); ++i)
    if (kTb.Fields(i).Required())
      required += kTb.Fields(i).FieldName() + ";";
  EXPECT_EQ(required, "PKEY;GID;");

  EXPECT_EQ(kTb.FieldByName("eTime").DisplayFormat, "HH:mm");
  EXPECT_EQ(kTb.FieldByName("fondsuma2").DisplayName(), "fsuma");
  EXPECT_EQ(kTb.FieldByName("fondsuma2").DisplayFormat, "HH:mm");
}

TEST_F(DayRows, ANewRowIsNumberedAndOtherwiseEmptyButForItsFund) {
  kTb.SetAutoIncMinValue(5);
  for (int i = 0; i < 2; ++i) {
    kTb.Append();
    kTb.FieldByName("GID").SetAsInteger(7);
    kTb.Post();
  }
  EXPECT_EQ(Walk(kTb, "PKEY"), "5,6");
  EXPECT_EQ(Walk(kTb, "fondindex"), "-1,-1");
  // Empty means null: the filters and the order within a day tell an empty field from 0.
  for (const char *field : {"POMKEY", "bUcet", "bEdit", "PrazdnyDen", "REZ", "SONDA", "fondsuma"})
    EXPECT_EQ(Walk(kTb, field), "-,-") << field;

  // Making the table again drops its rows, filter and current index.
  kTb.SetIndexName(DiIdx);
  kTb.SetFilter("GID=7");
  kTb.SetFiltered(true);
  CreatekTb(kTb);
  EXPECT_EQ(kTb.RecordCount(), 0);
  EXPECT_EQ(kTb.FieldCount(), 120);
  EXPECT_FALSE(kTb.Filtered());
  EXPECT_EQ(kTb.IndexName(), "");
  EXPECT_TRUE(kTb.HasIndex("DI_IDX"));
  EXPECT_TRUE(kTb.HasIndex(PkeyIdx));
}

// One person's day as the month evaluator leaves it, with rows of the day before and of another
// person appended after it, so that only the index puts them in place.
TEST_F(DayRows, DiIdxWalksEachDayInTheOrderOfItsRows) {
  Row("carry-over", 7, Day, OwnKey, Ord(TUcet::CountedFund), 0);
  Row("arrival", 7, Day, Punch);
  Row("only passes", 7, Day, std::nullopt);
  Row("departure", 7, Day, Punch);
  Row("missing arrival", 7, Day, BeforeCloser);
  Row("departure 2", 7, Day, Punch);
  Row("holiday", 7, Day, OwnKey, Ord(TUcet::CreditedHoliday), 0);
  Row("only passes 2", 7, Day, std::nullopt);
  Row("fund", 7, Day, AfterPunch, Ord(TUcet::CountedFund));
  Row("total", 7, Day, DayTotal, Ord(TUcet::DayTotal));
  Row("empty day before", 7, Day - 1, Punch, 0, Ord(TPrazdnyDen::EmptyDay));
  Row("other person", 3, Day + 5, Punch);

  EXPECT_EQ(Walk(kTb, "POMKEY"), "0,10,-,30,29,50,6,-,81,99,100,110");
  kTb.SetIndexName(DiIdx);
  EXPECT_EQ(Walk(kTb, "SONDA"),
            "other person,empty day before,only passes,only passes 2,carry-over,holiday,arrival,"
            "missing arrival,departure,departure 2,fund,total");

  // The shift evaluator inserts a day's total right after the row it closes, physically in the
  // middle of the table; its POMKEY ties with no row, and its PKEY is the highest.
  ASSERT_TRUE(kTb.Locate("SONDA", {"departure"}));
  const int64_t after = kTb.FieldByName("POMKEY").AsInteger() + 1;
  kTb.Insert();
  kTb.FieldByName("SONDA").SetAsString("shift total");
  kTb.FieldByName("GID").SetAsInteger(7);
  kTb.FieldByName("DI").SetAsInteger(Day);
  kTb.FieldByName("POMKEY").SetAsInteger(after);
  kTb.Post();
  // A row that ties on POMKEY with an earlier one comes after it.
  Row("tie", 7, Day, std::nullopt);
  kTb.FieldByName("POMKEY").SetAsInteger(81);
  kTb.Post();
  EXPECT_EQ(Walk(kTb, "SONDA"),
            "other person,empty day before,only passes,only passes 2,carry-over,holiday,arrival,"
            "missing arrival,departure,shift total,departure 2,fund,tie,total");

  kTb.SetIndexName(PkeyIdx);
  EXPECT_EQ(Walk(kTb, "PKEY"), "0,1,2,3,4,5,6,7,8,9,10,11,12,13");
}

TEST_F(DayRows, ThePrintFilterShowsTotalsFundsHolidaysAndEmptyDays) {
  Row("carry-over", 7, Day, OwnKey, Ord(TUcet::CountedFund), 0);
  Row("holiday", 7, Day, OwnKey, Ord(TUcet::CreditedHoliday), 0);
  Row("arrival", 7, Day, Punch);
  Row("lunch", 7, Day, AfterPunch, Ord(TUcet::LunchFund));
  Row("computed fund", 7, Day, AfterPunch, Ord(TUcet::ComputedFund));
  Row("total", 7, Day, DayTotal, Ord(TUcet::DayTotal));
  Row("chosen", 7, Day + 1, Punch, Ord(TUcet::Printed));
  Row("only row", 7, Day + 2, Punch, 0, Ord(TPrazdnyDen::OnlyRow));
  Row("made visible", 7, Day + 3, Punch, 0, Ord(TPrazdnyDen::MadeVisible));
  Row("empty day", 7, Day + 4, Punch, 0, Ord(TPrazdnyDen::EmptyDay));
  kTb.SetFilter(PrintFilter);
  kTb.SetFiltered(true);
  EXPECT_EQ(Walk(kTb, "SONDA"), "carry-over,holiday,total,chosen,only row,made visible,empty day");
}

// A row without its person would sort first and escape every search by person, so it is not
// stored; the row stays pending until the person is filled in. The row number is filled by the
// table itself.
TEST_F(DayRows, ARowIsStoredOnlyWithItsPerson) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> start;
    TDataSetState state;
    const char *gids; // once the person 8 is filled in and the row stored
  } cases[] = {
      {"Append",
       [](TkbmMemTable &t) {
         t.Append();
         t.FieldByName("DI").SetAsInteger(Day);
       },
       TDataSetState::dsInsert, "7,8"},
      {"Insert",
       [](TkbmMemTable &t) {
         t.Insert();
         t.FieldByName("DI").SetAsInteger(Day);
       },
       TDataSetState::dsInsert, "8,7"},
      {"Edit", [](TkbmMemTable &t) { t.FieldByName("GID").Clear(); }, TDataSetState::dsEdit, "8"},
  };
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> store;
  } stores[] = {
      {"Post", [](TkbmMemTable &t) { t.Post(); }},
      {"a move", [](TkbmMemTable &t) { t.First(); }},
  };
  for (const auto &c : cases) {
    for (const auto &s : stores) {
      SCOPED_TRACE(std::string(c.name) + " stored by " + s.name);
      CreatekTb(kTb);
      Row("kept", 7, Day, Punch);
      c.start(kTb);
      EXPECT_EQ(MessageOf<memtable::EDatabaseError>([&] { s.store(kTb); }),
                "kTb: Field 'GID' must have a value");
      EXPECT_EQ(kTb.State(), c.state);
      EXPECT_EQ(kTb.RecordCount(), 1);
      kTb.FieldByName("GID").SetAsInteger(8);
      s.store(kTb);
      EXPECT_EQ(kTb.State(), TDataSetState::dsBrowse);
      EXPECT_EQ(Walk(kTb, "GID"), c.gids);
    }
  }

  CreatekTb(kTb);
  kTb.Append();
  kTb.FieldByName("GID").SetAsInteger(7);
  kTb.FieldByName("PKEY").Clear();
  kTb.Post();
  EXPECT_EQ(Walk(kTb, "GID"), "7");
}

// The grid and the export show the two times of the day row declared with hours and minutes so;
// other times keep the long regional form.
TEST_F(DayRows, TimesWithADisplayFormatShowHoursAndMinutes) {
  Row("filled", 7, Day, Punch);
  for (const char *field : {"eTime", "fondsuma2", "OMP"})
    kTb.FieldByName(field).SetAsString("8:30");
  kTb.Post();
  Row("empty", 7, Day, Punch);
  const struct {
    const char *field, *filled;
  } cases[] = {{"eTime", "08:30"}, {"fondsuma2", "08:30"}, {"OMP", "8:30:00"}};
  for (const auto &c : cases) {
    kTb.First();
    EXPECT_EQ(kTb.FieldByName(c.field).DisplayText(), c.filled) << c.field;
    kTb.Next();
    EXPECT_EQ(kTb.FieldByName(c.field).DisplayText(), "") << c.field;
  }
}

TEST_F(DayRows, TextFieldsKeepAsManyCharactersAsTheirSize) {
  const std::string longText = std::string(60, 'x') + std::string(60, '.') + "ěščřžýáíéůú";
  const struct {
    const char *field;
    size_t size;
  } cases[] = {{"DENVTYDNU", 3}, {"PRICHODS", 10}, {"SOUCETS", 20},  {"SmShort", 10},
               {"TLD", 50},      {"GIDS", 30},     {"poznamka", 100}};
  kTb.Append();
  for (const auto &c : cases) {
    kTb.FieldByName(c.field).SetAsString("po");
    EXPECT_EQ(kTb.FieldByName(c.field).AsString(), "po") << c.field;
    kTb.FieldByName(c.field).SetAsString(longText);
    EXPECT_EQ(kTb.FieldByName(c.field).AsString(), longText.substr(0, c.size)) << c.field;
  }
  // Sizes count characters, not bytes.
  kTb.FieldByName("DENVTYDNU").SetAsString("čtvrtek");
  EXPECT_EQ(kTb.FieldByName("DENVTYDNU").AsString(), "čtv");
  kTb.FieldByName("editoval").SetAsString("Šťěpánková Žofie Řehořová");
  EXPECT_EQ(kTb.FieldByName("editoval").AsString(), "Šťěpánková Žofie Řeh");
}

TEST_F(DayRows, RezHoldsTheStrikeOfAnyUser) {
  const int64_t users[] = {1, 2768, std::numeric_limits<int32_t>::max()};
  for (int64_t user : users) {
    Row("struck", 7, Day, Punch);
    kTb.FieldByName("REZ").SetAsInteger(RezStruck + user);
    kTb.Post();
  }
  kTb.SetFilter("REZ>=30000");
  kTb.SetFiltered(true);
  EXPECT_EQ(Walk(kTb, "REZ"), "30001,32768,2147513647");
}

} // namespace
} // namespace engine
