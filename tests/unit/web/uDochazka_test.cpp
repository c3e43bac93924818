// The attendance page's download name: the person's entry and the day of the download, without
// Czech diacritics and dots, as an .xlsx file.
#include "web/uDochazka.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/datetime.h"

namespace {

TEST(ExportFileName, EntryAndDay) {
  const struct {
    const char *gids;
    int year, month, day;
    const char *expected;
  } cases[] = {
      // The entry keeps its trailing blanks; 12 March 2024 is a Tuesday, "út".
      {"Novák Jan  ", 2024, 3, 12, "Novak Jan  ut_03_2024_.xlsx"},
      {"Dvořák Jiří Ing. ", 2024, 3, 12, "Dvorak Jiri Ing_ ut_03_2024_.xlsx"},
      // A two-digit month, a Monday.
      {"Šťastný Ivo  ", 2024, 10, 7, "Stastny Ivo  po_10_2024_.xlsx"},
      {"Čermák Tomáš  ", 2025, 1, 4, "Cermak Tomas  so_01_2025_.xlsx"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(web::ExportFileName(c.gids, rtl::EncodeDate(c.year, c.month, c.day) + 0.75),
              c.expected)
        << c.gids;
}

TEST(VyhodTecky, EveryDot) {
  EXPECT_EQ(web::VyhodTecky("a.b..c."), "a_b__c_");
  EXPECT_EQ(web::VyhodTecky(""), "");
}

} // namespace
