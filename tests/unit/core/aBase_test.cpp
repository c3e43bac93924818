#include "core/aBase.h"

#include <gtest/gtest.h>

namespace core {
namespace {

// A result table with a few fields, as a descendant defines them.
class ResultTable : public TBaseTab {
public:
  ResultTable() {
    for (const char *name : {"FONDNAME", "foDen", "foPlan", "GID", "A", "b", "c"})
      fkm->AddFieldDef(name, memtable::TFieldType::ftString, 10);
    fkm->CreateTable();
  }
  std::string Shown(const char *field) { return Table().FieldByName(field).DisplayName(); }
  bool Visible(const char *field) { return Table().FieldByName(field).Visible; }
};

TEST(TBaseTab, TranslateLabelsTheNamedFields) {
  ResultTable t;
  t.getTranslate("FONDNAME=Name;foDen=+den;foPlan=-plan");
  EXPECT_EQ(t.Shown("FONDNAME"), "Name");
  EXPECT_EQ(t.Shown("foDen"), "+den");
  EXPECT_EQ(t.Shown("foPlan"), "-plan");
  EXPECT_EQ(t.Shown("GID"), "GID");

  const struct {
    const char *translation;
    const char *field;
    const char *shown;
  } cases[] = {
      {"", "FONDNAME", "FONDNAME"},  // an empty translation removes every label
      {"gid=Osoba", "GID", "Osoba"}, // names in any letter case
      {"GID=a=b", "GID", "a=b"},     // the label keeps a later "="
      {"GID=first;GID=second", "GID", "first"},
      {" GID=blank;GID =blank", "GID", "GID"}, // blanks belong to the name
      {"GID;;=x;nofield=y", "GID", "GID"},     // items without "=" or for no field do nothing
      {"GID=", "GID", "GID"},                  // an empty label shows the name
  };
  for (const auto &c : cases) {
    t.getTranslate(c.translation);
    EXPECT_EQ(t.Shown(c.field), c.shown) << c.translation;
  }
}

TEST(TBaseTab, DisabledFieldsStayHidden) {
  ResultTable t;
  t.DisableFields("a;B");
  EXPECT_FALSE(t.Visible("A"));
  EXPECT_FALSE(t.Visible("b"));
  EXPECT_TRUE(t.Visible("c"));
  t.DisableFields("c; GID;;");
  EXPECT_FALSE(t.Visible("A"));
  EXPECT_FALSE(t.Visible("c"));
  EXPECT_TRUE(t.Visible("GID"));
}

} // namespace
} // namespace core
