// Overtime transfers: what a month received and sent, the copies collected for the data module,
// and loading again.
#include "engine/aPrescas.h"

#include <gtest/gtest.h>

#include "support/memtable_rows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::Build;
using testsupport::MessageOf;
using testsupport::Row;
using testsupport::Walk;

// The loader's select must equal this text exactly, because the fixture's callback asserts
// equality before it answers. Rows come ordered by person, then year, then month.
const char *const PrescasSelect =
    "select PRESCAS2.*,PERSON.PR,PERSON.JM,PERSON.TI,PERSON.PID,SHAD.LGNAME from PRESCAS2  left "
    "join PERSON on PERSON.GID=PRESCAS2.GID  left join SHAD on PRESCAS2.LGNUM=SHAD.LGNUM  order "
    "by PRESCAS2.GID,PRESCAS2.ROK,PRESCAS2.MESIC";

// Hours and minutes as a fraction of a day, the unit PRES holds. For example, H(1, 30) = 90 / 1440
// = 0.0625.
double H(int h, int m) { return (h * 60.0 + m) / 1440; }

// One transfer: person, from year/month, to year/month, amount.
struct Transfer {
  int64_t gid, rok, mesic, rokDo, mesicDo;
  double pres;
};

// PRESCAS2 with the names, as the select gives it, in the select's order.
void PrescasRows(TkbmMemTable &table, std::initializer_list<Transfer> transfers) {
  std::vector<Row> rows;
  for (const Transfer &t : transfers)
    rows.push_back({t.gid, t.rok, t.mesic, t.rokDo, t.mesicDo, int64_t{1}, t.pres,
                    std::string("Nováková"), std::string("Jana"), std::string(), std::string("105"),
                    std::string("admin")});
  Build(table,
        {{"GID", TFieldType::ftInteger},
         {"ROK", TFieldType::ftSmallint},
         {"MESIC", TFieldType::ftSmallint},
         {"ROK_DO", TFieldType::ftSmallint},
         {"MESIC_DO", TFieldType::ftSmallint},
         {"LGNUM", TFieldType::ftInteger},
         {"PRES", TFieldType::ftFloat},
         {"PR", TFieldType::ftString, 20},
         {"JM", TFieldType::ftString, 20},
         {"TI", TFieldType::ftString, 20},
         {"PID", TFieldType::ftString, 20},
         {"LGNAME", TFieldType::ftString, 25}},
        rows);
}

class OvertimeTransfers : public ::testing::Test {
protected:
  // The callback counts each load, so a test can tell whether a call reloaded. It rebuilds the
  // target from answer_, with structure and properties.
  OvertimeTransfers() {
    // Each load starts from a table without structure or indexes, so the loader must make its
    // indexes every time.
    prescas_.OnDataSet = [this](rtl::TObject *, const std::string &sql, TkbmMemTable &target) {
      ++loads_;
      ASSERT_EQ(sql, PrescasSelect);
      target.Reset();
      target.LoadFromDataSet(answer_, memtable::mtcpoStructure | memtable::mtcpoProperties);
    };
  }
  // Drops whatever an earlier Answer left, so the next load sees only these transfers.
  void Answer(std::initializer_list<Transfer> transfers) {
    answer_.Reset();
    PrescasRows(answer_, transfers);
  }

  TkbmMemTable answer_{"answer"};
  TPrescas prescas_;
  int loads_ = 0;
};

// Person 5: into March 2024 from December 2023 (another source year) and from January; out of
// January into March and April; out of March into May. Person 6 also into March 2024.
const std::initializer_list<Transfer> Sample = {
    {5, 2023, 12, 2024, 3, H(1, 0)}, {5, 2024, 1, 2024, 3, H(0, 30)},
    {5, 2024, 1, 2024, 4, H(0, 15)}, {5, 2024, 3, 2024, 5, H(2, 0)},
    {6, 2024, 1, 2024, 3, H(4, 0)},
};

// Received sums the transfers whose target year and month match, and sent sums those whose source
// year and month match. Person 5's March gets 1:00 from December 2023 plus 0:30 from January,
// which makes 1:30. It sends 2:00 into May.
TEST_F(OvertimeTransfers, ReceivedAndSentSumEveryTransferOfTheMonth) {
  Answer(Sample);
  prescas_.VyctiTabulkuPrescasu(2024);
  const struct {
    int gid, rok, mesic;
    double prijate, odeslane;
    const char *why;
  } cases[] = {
      {5, 2024, 3, H(1, 30), H(2, 0), "two received, one from the year before; one sent"},
      {5, 2024, 1, 0, H(0, 45), "two sent into different months"},
      {5, 2024, 4, H(0, 15), 0, "one received"},
      {6, 2024, 3, H(4, 0), 0, "another person's transfer into the same month"},
      {5, 2024, 2, 0, 0, "nothing"},
      {5, 2023, 3, 0, 0, "the same month of another year"},
      {7, 2024, 3, 0, 0, "a person without transfers"},
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(prescas_.Prijate(c.gid, c.rok, c.mesic), c.prijate, 1e-12) << c.why;
    EXPECT_NEAR(prescas_.Odeslane(c.gid, c.rok, c.mesic), c.odeslane, 1e-12) << c.why;
  }
  // Prescas gives a single transfer, not a sum. January sends 0:30 and 0:15, and the first in the
  // select's order, 0:30, is returned.
  EXPECT_NEAR(prescas_.Prescas(5, 2024, 1), H(0, 30), 1e-12) << "the first transfer out of January";
  EXPECT_EQ(prescas_.Prescas(5, 2024, 2), 0);
}

TEST_F(OvertimeTransfers, CopiesOfTheAnsweringTransfersCollectUntilEmptied) {
  Answer(Sample);
  prescas_.VyctiTabulkuPrescasu(2024);
  prescas_.Prijate(5, 2024, 3);
  prescas_.Odeslane(5, 2024, 1);
  // Copies follow the select's order, with year before month, so December 2023 comes before
  // January 2024.
  EXPECT_EQ(Walk(prescas_.kmPrijato(), "MESIC"), "12,1");
  EXPECT_EQ(Walk(prescas_.kmPrijato(), "PR"), "Nováková,Nováková") << "every field is copied";
  EXPECT_EQ(Walk(prescas_.kmOdeslano(), "MESIC_DO"), "3,4");

  // Another evaluation of March appends its copies again; a month without transfers adds none.
  prescas_.Prijate(5, 2024, 3);
  // February has no transfers for person 5, so it appends nothing.
  prescas_.Prijate(5, 2024, 2);
  EXPECT_EQ(Walk(prescas_.kmPrijato(), "MESIC"), "12,1,12,1");

  // After emptying, both copy tables hold no rows, whatever earlier evaluations appended.
  prescas_.EmptyTables();
  EXPECT_EQ(prescas_.kmPrijato().RecordCount(), 0);
  EXPECT_EQ(prescas_.kmOdeslano().RecordCount(), 0);
}

TEST_F(OvertimeTransfers, LoadingAgainTakesTheNewRowsAndDropsTheCopies) {
  Answer(Sample);
  prescas_.VyctiTabulkuPrescasu(2024);
  prescas_.Prijate(5, 2024, 3);

  Answer({{5, 2024, 2, 2024, 3, H(3, 0)}});
  // Setting another year reloads at once, as the second load shows. The reload also discards the
  // copies collected before it.
  prescas_.SetRok(2025);
  EXPECT_EQ(loads_, 2);
  EXPECT_EQ(prescas_.Rok(), 2025);
  EXPECT_EQ(prescas_.kmPrijato().RecordCount(), 0);
  // The lookups use the new answer's rows, which are of 2024, even though the year set is now
  // 2025.
  EXPECT_NEAR(prescas_.Prijate(5, 2024, 3), H(3, 0), 1e-12);
  EXPECT_NEAR(prescas_.Odeslane(5, 2024, 2), H(3, 0), 1e-12);
  EXPECT_EQ(Walk(prescas_.kmPrijato(), "MESIC"), "2");
}

TEST_F(OvertimeTransfers, NoTransfersAtAll) {
  // An empty answer still gives a structured table, so lookups find nothing and return 0.
  Answer({});
  prescas_.VyctiTabulkuPrescasu(2024);
  EXPECT_EQ(prescas_.Prijate(5, 2024, 3), 0);
  EXPECT_EQ(prescas_.Odeslane(5, 2024, 3), 0);
  EXPECT_EQ(prescas_.kmPrijato().RecordCount(), 0);
}

// Without OnDataSet there is nothing to load from, and the load raises an rtl::Exception with this
// message.
TEST(TransfersWithoutCallback, LoadingRaises) {
  TPrescas prescas;
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { prescas.VyctiTabulkuPrescasu(2024); }),
            "Neni fOnSelect pro vycteni tabulky PRESCASU");
}

} // namespace
} // namespace engine
