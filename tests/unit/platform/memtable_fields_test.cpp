// Fields of the memory table: names, sizes, what a field converts on the way in and out, the
// properties a definition gives it, and nulls, which read as 0, "" or false but stay apart from
// them.
#include "platform/memtable/memtable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "support/memtable_rows.h"

namespace memtable {
namespace {

using enum TFieldType;
using testsupport::AddRow;
using testsupport::Build;
using testsupport::MessageOf;
using testsupport::Walk;

// The default Value stands for null wherever a row cell or a case below needs one.
const Value null;

// Fields

TEST(Fields, NamesMatchWithoutCaseAndKeepTheirSpelling) {
  TkbmMemTable t("kTb");
  Build(t, {{"PKEY", ftInteger}, {"fondSuma", ftFloat}, {"fondsuma2", ftTime}}, {{1, 2.5, 0.25}});
  // Comparing addresses checks that a name in another case resolves to the very field object at
  // that position, not to an equal copy.
  EXPECT_EQ(&t.FieldByName("FONDSUMA"), &t.Fields(1));
  EXPECT_EQ(t.FindField("fondsuma"), &t.Fields(1));
  EXPECT_EQ(t.FindField("FondSuma2"), &t.Fields(2));
  EXPECT_EQ(t.FindField("fondsum"), nullptr); // a prefix is no match
  EXPECT_EQ(t.FindField("OTIDS"), nullptr);
  // Lookups ignore case, but the field keeps the spelling it was defined with.
  EXPECT_EQ(t.Fields(1).FieldName(), "fondSuma");
  // Index is the zero-based position in definition order, so the third field gives 2; DataSet
  // points back to the owning table.
  EXPECT_EQ(t.Fields(2).Index(), 2);
  EXPECT_EQ(&t.Fields(2).DataSet(), &t);
  EXPECT_EQ(t.FieldCount(), 3);
}

// Every way a table comes by its fields, and loses them, changes what a name finds.
TEST(Fields, NamesFindTheFieldsOfTheCurrentStructure) {
  // Derives only to make the protected LoadResult callable from the case lambdas; the inherited
  // constructors keep construction as for the base table.
  struct Result : TkbmMemTable {
    using TkbmMemTable::LoadResult;
    using TkbmMemTable::TkbmMemTable;
  };
  // The probes mix cases and include an accented name in two cases, so the expected results
  // require case folding of accented letters as well as plain ones.
  const std::vector<std::string> probes = {"id", "V", "gid", "PŘÍCHOD", "příchod"};
  const struct {
    const char *name;
    std::function<void(Result &t, TkbmMemTable &other)> change;
    const char *found; // the field each probe finds, "-" for none
  } cases[] = {
      {"as built", [](Result &, TkbmMemTable &) {}, "ID,V,-,-,-"},
      {"CreateTable",
       [](Result &t, TkbmMemTable &) {
         // Clearing the definitions first makes CreateTable build only the two new fields, so the
         // old ID must stop being found while V now finds the lower-case v.
         t.FieldDefs().clear();
         t.AddFieldDef("GID", ftInteger);
         t.AddFieldDef("v", ftFloat);
         t.CreateTable();
       },
       "-,v,GID,-,-"},
      {"Reset", [](Result &t, TkbmMemTable &) { t.Reset(); }, "-,-,-,-,-"},
      {"attached", [](Result &t, TkbmMemTable &other) { t.SetAttachedTo(&other); },
       "-,-,GID,Příchod,Příchod"},
      {"Reset while attached",
       [](Result &t, TkbmMemTable &other) {
         // Reset must drop the fields borrowed through the attachment too, which leaves no field
         // for any probe.
         t.SetAttachedTo(&other);
         t.Reset();
       },
       "-,-,-,-,-"},
      {"detached",
       [](Result &t, TkbmMemTable &other) {
         // Detaching with nullptr leaves no fields at all; the table's own former ID and V do not
         // come back.
         t.SetAttachedTo(&other);
         t.SetAttachedTo(nullptr);
       },
       "-,-,-,-,-"},
      {"the table attached to restructured",
       [](Result &t, TkbmMemTable &other) {
         t.SetAttachedTo(&other);
         // Dropping the last definition and recreating the other table must show through the
         // attachment at once, so only GID remains.
         other.FieldDefs().pop_back();
         other.CreateTable();
       },
       "-,-,GID,-,-"},
      {"LoadFromDataSet",
       [](Result &t, TkbmMemTable &other) { t.LoadFromDataSet(other, mtcpoStructure); },
       "-,-,GID,Příchod,Příchod"},
      {"LoadResult",
       [](Result &t, TkbmMemTable &other) {
         // LoadResult is given the other table's definitions and one row; the names found are
         // those of the definitions, just as with an attachment.
         t.LoadResult(other.FieldDefs(), {{2, "y"}});
       },
       "-,-,GID,Příchod,Příchod"},
  };
  for (const auto &c : cases) {
    // Each case starts from fresh tables, so no change carries over into the next case.
    Result t("kTb");
    Build(t, {{"ID", ftInteger}, {"V", ftInteger}}, {{1, 10}});
    TkbmMemTable other("fOT");
    Build(other, {{"GID", ftInteger}, {"Příchod", ftString, 10}}, {{1, "x"}});
    c.change(t, other);
    std::string found;
    for (const std::string &probe : probes) {
      const TField *field = t.FindField(probe);
      // Joins the results with commas and writes '-' for a miss, giving the same form as the
      // expected list.
      found += (found.empty() ? "" : ",") + (field != nullptr ? field->FieldName() : "-");
      if (field != nullptr) {
        // Where FindField finds a field, FieldByName must return that same object instead of
        // raising.
        EXPECT_EQ(&t.FieldByName(probe), field) << c.name << " " << probe;
      }
    }
    EXPECT_EQ(found, c.found) << c.name;
  }
}

TEST(Fields, MissingFieldNamesTheTableAndTheField) {
  TkbmMemTable t("kVysledky");
  Build(t, {{"Value", ftFloat}}, {{1.0}});
  // The message is the table name, a colon and the quoted name in the spelling the caller used.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { t.FieldByName("ShowValue"); }),
            "kVysledky: Field 'ShowValue' not found");
}

TEST(Fields, TextIsCutToTheFieldSizeInCharacters) {
  TkbmMemTable t("kY");
  // The single all-null row gives every case a row to edit.
  Build(t, {{"T3", ftString, 3}, {"T5", ftString, 5}, {"T6", ftString, 6}}, {{null, null, null}});
  // Sizes count characters: a limit of 6 keeps the six accented and plain letters of the first
  // word, and a limit of 3 keeps three accented letters.
  const struct {
    const char *field, *written, *stored;
  } cases[] = {
      {"T5", "abcdefgh", "abcde"},          {"T5", "abcde", "abcde"}, {"T5", "ab", "ab"},
      {"T6", "Příliš žluťoučký", "Příliš"}, {"T3", "čšžý", "čšž"},    {"T3", "aé", "aé"},
  };
  for (const auto &c : cases) {
    // Both ways of writing, SetValue with a std::string and SetAsString, must cut to the same
    // text.
    for (const bool asValue : {false, true}) {
      t.First();
      t.Edit();
      if (asValue)
        t.FieldByName(c.field).SetValue(std::string(c.written));
      else
        t.FieldByName(c.field).SetAsString(c.written);
      t.Post();
      // Reading after First checks the posted, stored value rather than the edit buffer.
      t.First();
      EXPECT_EQ(t.FieldByName(c.field).AsString(), c.stored) << c.field << " " << c.written;
    }
  }
}

TEST(Fields, TimeFieldTakesHoursAndMinutesText) {
  TkbmMemTable t("kTb");
  Build(t, {{"eTime", ftTime}}, {{0.75}});
  // A time is a fraction of a day: "07:30" is 7.5 hours, 7.5/24 = 0.3125, and "00:05" is 5 of the
  // 1440 minutes in a day.
  const struct {
    const char *text;
    double days;
  } cases[] = {
      {"07:30", 7.5 / 24}, {"7:30", 7.5 / 24},         {"00:05", 5.0 / 1440},
      {"12:00", 0.5},      {"23:59", 1439.0 / 1440.0}, {"00:00", 0.0},
  };
  TField &f = t.FieldByName("eTime");
  for (const auto &c : cases) {
    t.First();
    // The text is written without a prior Edit, and the following Post must still store it.
    f.SetAsString(c.text);
    t.Post();
    EXPECT_FALSE(f.IsNull()) << c.text;
    // The tolerance allows for rounding in the divisions that give the expected fractions.
    EXPECT_NEAR(f.AsFloat(), c.days, 1e-12) << c.text;
  }
  // An empty text is what a time below one minute is written as: no value.
  f.SetAsString("");
  t.Post();
  EXPECT_TRUE(f.IsNull());
  // Text that is not numbers around a colon raises EConvertError.
  EXPECT_THROW(f.SetAsString("ab:cd"), rtl::EConvertError);
}

TEST(Fields, DateAndTimeFieldsHoldAnyDayNumber) {
  TkbmMemTable t("kVys");
  Build(t, {{"DT", ftDate}, {"CP", ftTime}, {"PDT", ftDateTime}}, {{null, null, null}});
  const struct {
    const char *field;
    Value written;
    double read;
  } cases[] = {
      {"DT", int64_t{45000}, 45000.0}, // a day number written as an integer
      {"CP", -0.25, -0.25},            // a negative time is not clamped to a day
      {"CP", 1.5, 1.5},
      {"PDT", 45000.75, 45000.75},
  };
  for (const auto &c : cases) {
    t.First();
    // SetValue takes an integer or a double for these types, and AsFloat reads the same number
    // back, with no wrap into a single day.
    t.FieldByName(c.field).SetValue(c.written);
    t.Post();
    EXPECT_DOUBLE_EQ(t.FieldByName(c.field).AsFloat(), c.read) << c.field;
  }
}

TEST(Fields, AsIntegerRoundsFloatsHalfToEven) {
  TkbmMemTable t("fTemp");
  Build(t, {{"DMAX", ftFloat}}, {{null}});
  // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, and negatives mirror that; other
  // fractions round to the nearest, 2.6 to 3. The last case checks that a half still goes to the
  // even 1000000000.
  const struct {
    double value;
    int64_t whole;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-3.5, -4},
               {0.5, 0},
               {-0.5, 0},
               {2.4, 2},
               {2.6, 3},
               {-2.6, -3},
               {7.0, 7},
               {1e9 + 0.5, 1000000000}};
  TField &f = t.FieldByName("DMAX");
  for (const auto &c : cases) {
    // AsInteger reads the value just written, with no Edit or Post in between.
    f.SetAsFloat(c.value);
    EXPECT_EQ(f.AsInteger(), c.whole) << c.value;
  }
}

TEST(Fields, NumbersAsText) {
  TkbmMemTable t("kTb");
  Build(t, {{"F", ftFloat}, {"I", ftInteger}, {"S", ftSmallint}}, {{null, null, null}});
  // Floats print with a decimal comma and without trailing zeros, so 100.0 reads as "100".
  const struct {
    const char *field;
    Value written;
    const char *text;
  } toText[] = {
      {"F", 2.5, "2,5"}, {"F", -0.75, "-0,75"}, {"F", 100.0, "100"},
      {"I", 42, "42"},   {"I", -7, "-7"},       {"S", 3, "3"},
  };
  for (const auto &c : toText) {
    t.FieldByName(c.field).SetValue(c.written);
    EXPECT_EQ(t.FieldByName(c.field).AsString(), c.text) << c.field << " " << c.text;
  }
  const struct {
    const char *field, *text;
    double value;
  } fromText[] = {{"S", "3", 3}, {"I", "-12", -12}, {"F", "2,5", 2.5}, {"F", "7", 7}};
  for (const auto &c : fromText) {
    t.FieldByName(c.field).SetAsString(c.text);
    EXPECT_DOUBLE_EQ(t.FieldByName(c.field).AsFloat(), c.value) << c.field << " " << c.text;
  }
  EXPECT_THROW(t.FieldByName("I").SetAsString("abc"), rtl::EConvertError);
  // A digit followed by a letter raises too, so parsing does not stop quietly at the first
  // non-digit.
  EXPECT_THROW(t.FieldByName("S").SetAsString("1x"), rtl::EConvertError);
}

TEST(Fields, CurrencyKeepsFourDecimals) {
  TkbmMemTable t("fkDen");
  Build(t, {{"Hodnota", ftCurrency}}, {{null}});
  // Values round to four decimals: 1.23456 becomes 1.2346, and 0.00004 falls below the last
  // decimal and becomes 0.
  const struct {
    double written, stored;
  } cases[] = {{1.23456, 1.2346}, {-3.14159, -3.1416}, {2.5, 2.5}, {0.00004, 0.0}};
  TField &f = t.FieldByName("Hodnota");
  for (const auto &c : cases) {
    f.SetAsCurrency(c.written);
    t.Post();
    EXPECT_NEAR(f.AsCurrency(), c.stored, 1e-12) << c.written;
  }
}

TEST(Fields, DefinitionsGiveDefaultsAndDisplayProperties) {
  TkbmMemTable t("kTb");
  // The fourth argument marks the field required; the size argument 0 is passed only to reach it.
  t.AddFieldDef("PKEY", ftAutoInc, 0, true);
  // The Default set on the definition fills each new row before anything is written.
  t.AddFieldDef("fondindex", ftSmallint).Default = int64_t{-1};
  {
    TFieldDef &def = t.AddFieldDef("fondsuma2", ftTime);
    def.DisplayLabel = "fsuma";
    def.DisplayFormat = "HH:mm";
  }
  {
    TFieldDef &def = t.AddFieldDef("GID", ftInteger, 0, true);
    def.Visible = false;
    def.Tag = 1;
  }
  t.AddFieldDef("PR", ftString, 20);
  t.CreateTable();

  t.Append();
  EXPECT_EQ(t.FieldByName("fondindex").AsInteger(), -1); // before the row is posted
  // GID is required, so each appended row sets it before Post.
  t.FieldByName("GID").SetAsInteger(7);
  t.Post();
  t.Append();
  t.FieldByName("fondindex").SetAsInteger(2);
  t.FieldByName("GID").SetAsInteger(8); // required
  t.Post();
  // The first row kept the default -1 and the second the written 2.
  EXPECT_EQ(Walk(t, "fondindex"), "-1,2");

  const TField &sum = t.FieldByName("fondsuma2");
  EXPECT_EQ(sum.DisplayLabel, "fsuma");
  // DisplayName gives the label when one is set and falls back to the field name, as GID shows
  // below.
  EXPECT_EQ(sum.DisplayName(), "fsuma");
  EXPECT_EQ(sum.DisplayFormat, "HH:mm");
  const TField &gid = t.FieldByName("GID");
  EXPECT_FALSE(gid.Visible);
  EXPECT_EQ(gid.Tag, 1);
  EXPECT_TRUE(gid.Required());
  EXPECT_EQ(gid.DisplayName(), "GID");
  // An undefined Visible reads as true and an unrequired field as not required, while Size comes
  // from the definition.
  EXPECT_TRUE(t.FieldByName("PR").Visible);
  EXPECT_EQ(t.FieldByName("PR").Size(), 20);
  EXPECT_FALSE(t.FieldByName("PR").Required());
}

TEST(Fields, DisplayTextComesFromTheHandler) {
  TkbmMemTable t("fund sums");
  Build(t, {{"foDen", ftFloat}}, {{2.5}, {0.0}});
  TField &f = t.FieldByName("FODEN");
  t.First();
  // With no handler, DisplayText formats the float with a decimal comma.
  EXPECT_EQ(f.DisplayText(), "2,5");

  std::vector<bool> flags;
  // Amounts below one minute show empty.
  f.OnGetText = [&flags](TField &sender, std::string &text, bool displayText) {
    // Records the displayText flag of each call; both DisplayText calls below are expected to pass
    // true.
    flags.push_back(displayText);
    text = sender.AsFloat() < 1.0 / 1440 ? "" : "[" + sender.AsString() + "]";
  };
  EXPECT_EQ(f.DisplayText(), "[2,5]");
  t.Next();
  // The second row holds 0.0, below one minute, so the handler gives an empty text.
  EXPECT_EQ(f.DisplayText(), "");
  EXPECT_EQ(flags, (std::vector<bool>{true, true}));
  EXPECT_EQ(f.AsString(), "0"); // the value itself is untouched
}

// Dates and times show by their display format when they have one, by the regional formats
// otherwise; a handler still has the last word.
TEST(Fields, DisplayTextFollowsTheDisplayFormat) {
  const double day = 45000; // 15 March 2023
  // A null shows empty under any format, while 0.0 is a value and shows as midnight; an empty
  // format falls back to the regional form with seconds. 0.75 of a day is 18:00.
  const struct {
    TFieldType type;
    const char *format;
    Value value;
    const char *text;
  } cases[] = {
      {ftTime, "HH:mm", 8.5 / 24, "08:30"},
      {ftTime, "HH:mm", null, ""},
      {ftTime, "HH:mm", 0.0, "00:00"},
      {ftTime, "h:nn", 8.5 / 24, "8:30"},
      {ftTime, "", 8.5 / 24, "8:30:00"},
      {ftDateTime, "dd.mm.yyyy hh:nn", day + 0.75, "15.03.2023 18:00"},
      {ftDateTime, "", day + 0.75, "15.3.2023 18:00:00"},
      {ftDate, "d.m.yyyy", day, "15.3.2023"},
      {ftDate, "d.m.yyyy", null, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(static_cast<int>(c.type)));
    TkbmMemTable t("kTb");
    // The DisplayFormat given on the definition must reach the field, which the first check
    // confirms.
    t.AddFieldDef("eTime", c.type).DisplayFormat = c.format;
    t.CreateTable();
    AddRow(t, {c.value});
    t.First();
    TField &f = t.FieldByName("eTime");
    EXPECT_EQ(f.DisplayFormat, c.format);
    EXPECT_EQ(f.DisplayText(), c.text);
    // A handler overrides the format, and it does so for a null value too.
    f.OnGetText = [](TField &, std::string &text, bool) { text = "handler"; };
    EXPECT_EQ(f.DisplayText(), "handler");
  }
}

// NullValues

const std::vector<testsupport::Column> everyType = {
    {"I", ftInteger},   {"S", ftSmallint},  {"F", ftFloat},    {"C", ftCurrency},
    {"B", ftBoolean},   {"T", ftString, 9}, {"D", ftDate},     {"TM", ftTime},
    {"DT", ftDateTime}, {"W", ftWord},      {"L", ftLargeint},
};

// Checks that every field of the current row reads as null and as the neutral value of each
// reader, whatever the field's type.
void ExpectNullReads(TkbmMemTable &t, const std::string &where) {
  for (int i = 0; i < t.FieldCount(); ++i) {
    TField &f = t.Fields(i);
    SCOPED_TRACE(where + " " + f.FieldName());
    EXPECT_TRUE(f.IsNull());
    EXPECT_TRUE(IsNull(f.AsValue()));
    EXPECT_EQ(f.AsInteger(), 0);
    EXPECT_EQ(f.AsFloat(), 0.0);
    EXPECT_EQ(f.AsString(), "");
    EXPECT_FALSE(f.AsBoolean());
  }
}

TEST(NullValues, NullReadsAsZeroEmptyOrFalse) {
  TkbmMemTable t("kTb");
  Build(t, everyType, {});
  // With no rows there is no current row, yet every field still reads as null.
  ExpectNullReads(t, "empty table");
  t.Append();
  ExpectNullReads(t, "new row");
  t.Post();
  t.First();
  ExpectNullReads(t, "posted row");
  t.Delete();
  // Deleting the only row returns the table to empty, and the reads stay null.
  ExpectNullReads(t, "table emptied by Delete");
}

TEST(NullValues, ZeroIsAValueAndClearMakesNullAgain) {
  TkbmMemTable t("kTb");
  // {{}} adds one row whose cells are all null.
  Build(t, everyType, {{}});
  const struct {
    const char *field;
    Value zero;
  } cases[] = {{"I", 0},   {"S", 0},    {"F", 0.0},  {"C", 0.0}, {"B", false}, {"T", "0"},
               {"D", 0.0}, {"TM", 0.0}, {"DT", 0.0}, {"W", 0},   {"L", 0}};
  for (const auto &c : cases) {
    TField &f = t.FieldByName(c.field);
    t.First();
    // The zero is written without Edit, and Post must store it as a value rather than leave a
    // null.
    f.SetValue(c.zero);
    t.Post();
    t.First();
    EXPECT_FALSE(f.IsNull()) << c.field;
    EXPECT_EQ(f.AsInteger(), 0) << c.field;
    // Clear turns the value back into null, not into the zero it held.
    f.Clear();
    t.Post();
    t.First();
    EXPECT_TRUE(f.IsNull()) << c.field;
  }
}

} // namespace
} // namespace memtable
