// The month evaluator against the hand-worked golden months of tests/data/month. Every case loads
// its fixture into a fresh database (after the cases it follows), evaluates the person's period as
// the attendance page does, with the evaluator wired as the data module wires it and the real
// balance carry-over in ravk, and compares every day row, the monthly results, the person's
// balance rows and the punches written with the file. A ravk case is evaluated a second time: the
// same rows and results, and nothing more written. A mismatch names the case, the row, the field,
// both values and the derivation written beside the expected line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/ProgramKind.h"
#include "core/joMsgs.h"
#include "engine/aFinal.h"
#include "engine/shadow.h"
#include "platform/db/query.h"
#include "support/casefile.h"
#include "support/datamodule.h"
#include "support/workaday.h"

namespace engine {
namespace {

using testsupport::CaseFile;
using testsupport::CaseLine;

// Times and amounts agree within 1e-9 of a day: the evaluation's zero is 1e-11.
constexpr double Tolerance = 1e-9;

const char *const Fixtures[] = {"flexible", "fixed"};

std::string MonthPath(const std::string &fixture, const char *extension) {
  return std::string(RAVK_MONTH_DIR) + "/" + fixture + extension;
}

const CaseFile &Golden(const std::string &fixture) {
  static std::map<std::string, CaseFile> files;
  auto it = files.find(fixture);
  if (it == files.end())
    it = files.emplace(fixture, CaseFile::Read(MonthPath(fixture, ".txt"))).first;
  return it->second;
}

struct CaseName {
  std::string fixture;
  std::string name;
};

void PrintTo(const CaseName &c, std::ostream *out) { *out << c.fixture << ".txt " << c.name; }

// Every case of every golden file, in file order; an unreadable file gives one case that fails
// with the reason.
std::vector<CaseName> CaseNames() {
  std::vector<CaseName> names;
  for (const char *fixture : Fixtures) {
    try {
      for (const std::string &name : Golden(fixture).Prefixes(""))
        names.push_back({fixture, name});
    } catch (const testsupport::CaseFileError &) {
      names.push_back({fixture, std::string(fixture) + "_unreadable"});
    }
  }
  return names;
}

// --- A case with what it takes from its base -----------------------------------------------------

struct MonthCase {
  std::map<std::string, std::string> settings;
  std::vector<const CaseLine *> rows, saldo, registered;
  std::map<int, const CaseLine *> results; // by key
};

MonthCase Resolve(const CaseFile &file, const std::string &name, int depth = 0) {
  if (depth > 10)
    throw testsupport::CaseFileError(name + ": bases run in a circle");
  const auto settings = file.Given(name, "settings");
  if (!settings)
    throw testsupport::CaseFileError(name + ": no settings section");
  std::map<std::string, std::string> own;
  for (const CaseLine *l : *settings)
    for (const auto &t : l->tokens)
      own[t.name] = t.value;
  MonthCase c = own.count("base") ? Resolve(file, own["base"], depth + 1) : MonthCase{};
  for (const auto &[key, value] : own)
    if (key != "base")
      c.settings[key] = value;
  if (auto rows = file.Given(name, "rows"))
    c.rows = *rows;
  if (auto saldo = file.Given(name, "saldo"))
    c.saldo = *saldo;
  if (auto registered = file.Given(name, "register"))
    c.registered = *registered;
  if (auto results = file.Given(name, "results"))
    for (const CaseLine *l : *results)
      c.results[testsupport::Integer(l->Get("key"))] = l;
  return c;
}

std::string Setting(const MonthCase &c, const std::string &key) {
  const auto it = c.settings.find(key);
  if (it == c.settings.end())
    throw testsupport::CaseFileError("no setting " + key);
  return it->second;
}

// --- Comparing -----------------------------------------------------------------------------------

class Checker {
public:
  explicit Checker(std::string file) : file_(std::move(file)) {}

  void Mismatch(const std::string &what, const std::string &field, const std::string &expected,
                const std::string &actual, const CaseLine *line) const {
    ADD_FAILURE() << what << ", " << field << ": expected " << expected << ", actual " << actual
                  << testsupport::Derivation(file_, line);
  }

  // The field against the text written for it: null, a message text, a text, a whole number or
  // an amount.
  void Field(const std::string &what, memtable::TField &f, const std::string &written,
             const CaseLine *line) const {
    if (written == "null") {
      if (!f.IsNull())
        Mismatch(what, f.FieldName(), "null", f.AsString(), line);
      return;
    }
    if (f.IsNull()) {
      Mismatch(what, f.FieldName(), written, "null", line);
      return;
    }
    const std::string text = written.rfind("msg:", 0) == 0
                                 ? core::SetupMessages.at(testsupport::Integer(written.substr(4)))
                                 : written;
    const memtable::Value expected = testsupport::FieldValue(f.DataType(), text);
    if (std::holds_alternative<double>(expected)) {
      if (!(std::fabs(std::get<double>(expected) - f.AsFloat()) <= Tolerance))
        Mismatch(what, f.FieldName(), testsupport::ClockText(std::get<double>(expected)),
                 testsupport::ClockText(f.AsFloat()), line);
    } else if (std::holds_alternative<int64_t>(expected)) {
      if (std::get<int64_t>(expected) != f.AsInteger())
        Mismatch(what, f.FieldName(), text, f.AsString(), line);
    } else if (std::holds_alternative<bool>(expected)) {
      if (std::get<bool>(expected) != f.AsBoolean())
        Mismatch(what, f.FieldName(), text, f.AsString(), line);
    } else if (std::get<std::string>(expected) != f.AsString()) {
      Mismatch(what, f.FieldName(), "'" + text + "'", "'" + f.AsString() + "'", line);
    }
  }

  // Every field the line names.
  void Named(const std::string &what, memtable::TkbmMemTable &t, const CaseLine &line) const {
    for (const auto &token : line.tokens) {
      if (memtable::TField *f = t.FindField(token.name))
        Field(what, *f, token.value, &line);
      else
        ADD_FAILURE() << what << ": no field " << token.name
                      << testsupport::Derivation(file_, &line);
    }
  }

  const std::string &File() const { return file_; }

private:
  std::string file_;
};

// Fields of a day row that are null or 0 (empty, for the note) unless the row names them.
const char *const ZeroUnlessNamed[] = {
    "bUcet",    "PRAZDNYDEN",    "bEdit",       "REZ",          "PRICHOD",
    "ODCHOD",   "SOUCET",        "OBED",        "DEN",          "PRESCAS",
    "fondSuma", "soucet_ke_dnu", "plan_ke_dnu", "saldo_ke_dnu", "csaldo_ke_dnu"};

void SameDayRows(const Checker &check, memtable::TkbmMemTable &kTb,
                 const std::vector<const CaseLine *> &lines) {
  kTb.SetIndexName(DiIdx);
  size_t i = 0;
  for (kTb.First(); !kTb.Eof(); kTb.Next(), ++i) {
    if (i >= lines.size()) {
      ADD_FAILURE() << "kTb: a row more than expected, DT " << kTb.FieldByName("DT").AsString()
                    << " bUcet " << kTb.FieldByName("bUcet").AsString() << " SONDA '"
                    << kTb.FieldByName("SONDA").AsString() << "'";
      continue;
    }
    const CaseLine &line = *lines[i];
    const std::string what = "kTb row " + std::to_string(i + 1);
    check.Named(what, kTb, line);
    for (const char *name : ZeroUnlessNamed) {
      memtable::TField &f = kTb.FieldByName(name);
      if (!line.Has(f.FieldName()) && !line.Has(name) && !f.IsNull() &&
          !(std::fabs(f.AsFloat()) <= Tolerance))
        check.Mismatch(what, name, "null or 0", testsupport::ClockText(f.AsFloat()), &line);
    }
    bool notes = false;
    for (const auto &token : line.tokens)
      notes = notes || kTb.FindField(token.name) == kTb.FindField("poznamka");
    if (!notes && !kTb.FieldByName("poznamka").IsNull() &&
        !kTb.FieldByName("poznamka").AsString().empty())
      check.Mismatch(what, "poznamka", "empty", kTb.FieldByName("poznamka").AsString(), &line);
  }
  if (i < lines.size())
    ADD_FAILURE() << "kTb: " << lines.size() << " rows expected, " << i << " written"
                  << testsupport::Derivation(check.File(), lines[i]);
}

void SameResults(const Checker &check, const MonthCase &c, int gid) {
  ASSERT_TRUE(fVys) << "no monthly results";
  memtable::TkbmMemTable &kVys = fVys->kVys();
  std::set<int> written;
  for (kVys.First(); !kVys.Eof(); kVys.Next()) {
    if (kVys.FieldByName("GID").AsInteger() != gid)
      continue;
    const int key = static_cast<int>(kVys.FieldByName("Pkey").AsInteger());
    written.insert(key);
    const std::string what = "result key " + std::to_string(key);
    const auto it = c.results.find(key);
    if (it == c.results.end() || it->second->Get("present") != "yes") {
      ADD_FAILURE() << what << ": written but not expected, Value "
                    << testsupport::ClockText(kVys.FieldByName("Value").AsFloat())
                    << (it == c.results.end() ? ""
                                              : testsupport::Derivation(check.File(), it->second));
      continue;
    }
    const CaseLine &line = *it->second;
    check.Field(what, kVys.FieldByName("Value"), line.Get("value"), &line);
    check.Field(what, kVys.FieldByName("Count"), line.Get("count"), &line);
  }
  for (const auto &[key, line] : c.results)
    if (line->Get("present") == "yes" && !written.count(key))
      ADD_FAILURE() << "result key " << key << ": expected but not written"
                    << testsupport::Derivation(check.File(), line);
}

// --- The database --------------------------------------------------------------------------------

// Every row of a table as committed, every field to the last digit, by PKEY.
std::vector<std::string> Snapshot(db::TIBDatabase &database, const std::string &table) {
  db::TIBTransaction transaction(database);
  db::TIBQuery select(transaction);
  select.SQL = "select * from " + table + " order by PKEY";
  select.Open();
  std::vector<std::string> rows;
  for (select.First(); !select.Eof(); select.Next()) {
    std::string text;
    for (int i = 0; i < select.FieldCount(); ++i) {
      memtable::TField &f = select.Fields(i);
      char number[40];
      if (!f.IsNull() && f.DataType() == memtable::TFieldType::ftFloat)
        std::snprintf(number, sizeof number, "%.17g", f.AsFloat());
      text += " " + f.FieldName() + "=" +
              (f.IsNull()                                      ? std::string("null")
               : f.DataType() == memtable::TFieldType::ftFloat ? std::string(number)
                                                               : f.AsString());
    }
    rows.push_back(text);
  }
  transaction.Commit();
  return rows;
}

// The keys of a table's committed rows, separated by commas; "0" for none.
std::string Keys(db::TIBDatabase &database, const std::string &table) {
  db::TIBTransaction transaction(database);
  db::TIBQuery select(transaction);
  select.SQL = "select PKEY from " + table;
  select.Open();
  std::string keys = "0";
  for (select.First(); !select.Eof(); select.Next())
    keys += "," + select.FieldByName("PKEY").AsString();
  transaction.Commit();
  return keys;
}

// The committed rows of a select, compared one to one with the lines.
void SameStored(const Checker &check, db::TIBDatabase &database, const std::string &what,
                const std::string &sql, const std::vector<const CaseLine *> &lines) {
  db::TIBTransaction transaction(database);
  db::TIBQuery select(transaction);
  select.SQL = sql;
  select.Open();
  size_t i = 0;
  for (select.First(); !select.Eof(); select.Next(), ++i) {
    if (i >= lines.size()) {
      ADD_FAILURE() << what << ": a row more than expected, PKEY "
                    << select.FieldByName("PKEY").AsString();
      continue;
    }
    check.Named(what + " row " + std::to_string(i + 1), select, *lines[i]);
  }
  if (i < lines.size())
    ADD_FAILURE() << what << ": " << lines.size() << " rows expected, " << i << " stored"
                  << testsupport::Derivation(check.File(), lines[i]);
  transaction.Commit();
}

// --- The evaluation ------------------------------------------------------------------------------

// Any date will do: no fixture limits transfers to the current month.
double Today() { return rtl::EncodeDate(2026, 12, 12) + 0.5; }

// The data module over the fixture's rows with the month evaluator wired as the module wires it.
class Evaluation {
public:
  explicit Evaluation(const std::string &fixture)
      : script_(MonthPath(fixture, ".sql")), fixture_({script_.c_str()}),
        wired_(fixture_.Started(), Today) {}

  // InsertEvents over the case's period in the case's mode.
  void Run(const MonthCase &c) {
    const std::string mode = Setting(c, "mode");
    ASSERT_TRUE(mode == "ravk" || mode == "ravkservice") << "unknown mode " << mode;
    const bool ravk = mode == "ravk";
    core::SetProgramKind(ravk ? core::TProgramKind::ravk : core::TProgramKind::ravkservice);
    wired_.w.SetPrevodSalda(ravk ? &wired_.carry : nullptr);
    rLine res;
    EXPECT_TRUE(wired_.w.InsertEvents(testsupport::DayNumber(Setting(c, "from")) + 1e-11,
                                      testsupport::DayNumber(Setting(c, "to")) + 0.9999,
                                      testsupport::Integer(Setting(c, "gid")), -1, res));
  }

  memtable::TkbmMemTable &kTb() { return wired_.kTb; }
  db::TIBDatabase &Database() { return fixture_.Database().Database(); }

private:
  std::string script_;
  testsupport::DataModuleFixture fixture_;
  testsupport::WiredWorkaday wired_;
};

class GoldenMonthFromDatabase : public ::testing::TestWithParam<CaseName> {
protected:
  GoldenMonthFromDatabase() { core::LoadSetupMessage(RAVK_CZECH_ISL); }
  ~GoldenMonthFromDatabase() override { core::SetProgramKind(core::TProgramKind::ravk); }

  // The day rows, the results and what is stored, against the case.
  void Compare(const std::string &pass, const MonthCase &c, Evaluation &e,
               const std::string &registerBefore) {
    SCOPED_TRACE(pass);
    const Checker check(GetParam().fixture + ".txt");
    const int gid = testsupport::Integer(Setting(c, "gid"));
    SameDayRows(check, e.kTb(), c.rows);
    SameResults(check, c, gid);
    SameStored(check, e.Database(), "SALDO",
               "select * from SALDO where GID=" + std::to_string(gid) + " order by YM", c.saldo);
    SameStored(check, e.Database(), "REGISTER written",
               "select * from REGISTER where PKEY not in (" + registerBefore + ") order by PKEY",
               c.registered);
  }
};

TEST_P(GoldenMonthFromDatabase, Evaluate) {
  const CaseFile &file = Golden(GetParam().fixture);
  const MonthCase c = Resolve(file, GetParam().name);
  // The cases this one follows, first to last, on the same database.
  std::vector<MonthCase> before;
  for (const MonthCase *last = &c; last->settings.count("after"); last = &before.back()) {
    ASSERT_LT(before.size(), 10u) << "the cases run after each other in a circle";
    const std::string after = last->settings.at("after");
    before.push_back(Resolve(file, after));
  }
  for (const auto &[key, value] : c.settings)
    EXPECT_TRUE(key == "gid" || key == "from" || key == "to" || key == "mode" || key == "after")
        << "unknown setting " << key;

  Evaluation e(GetParam().fixture);
  for (auto it = before.rbegin(); it != before.rend(); ++it)
    e.Run(*it);
  const std::string registerBefore = Keys(e.Database(), "REGISTER");
  e.Run(c);
  Compare("first evaluation", c, e, registerBefore);
  if (Setting(c, "mode") != "ravk")
    return;

  const std::vector<std::string> saldo = Snapshot(e.Database(), "SALDO");
  const std::vector<std::string> punches = Snapshot(e.Database(), "REGISTER");
  e.Run(c);
  Compare("second evaluation", c, e, registerBefore);
  EXPECT_EQ(Snapshot(e.Database(), "SALDO"), saldo) << "the second evaluation changed SALDO";
  EXPECT_EQ(Snapshot(e.Database(), "REGISTER"), punches)
      << "the second evaluation changed REGISTER";
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenMonthFromDatabase, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<CaseName> &info) {
                           return info.param.name;
                         });

} // namespace
} // namespace engine
