// The monthly results against the hand-worked month of tests/data/vysledky: every case of
// month.txt runs as a test of its own, from its context, day rows, fund definitions and cross
// table to the result rows, the main figures and the fund sums it must give. A mismatch names the
// case, the row, the field, both values and the derivation written beside the expected line.
#include "engine/aFinal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/joMsgs.h"
#include "engine/aFinCros.h"
#include "engine/aTableTypes.h"
#include "engine/global.h"
#include "support/casefile.h"
#include "support/evalcontext.h"
#include "support/resultrows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::CaseFile;
using testsupport::CaseLine;
using testsupport::CaseSection;

// Amounts agree within 1e-9 of a day: the sums start at 1e-11 and amounts made from dates carry a
// few 1e-12 each.
constexpr double Tolerance = 1e-9;

// The function-local static reads month.txt once, on the first call, and shares it across all
// cases.
const CaseFile &Month() {
  static const CaseFile file = CaseFile::Read(RAVK_VYSLEDKY_MONTH);
  return file;
}

// The cases in file order; an unreadable file gives one case that fails with the reason.
std::vector<std::string> CaseNames() {
  // Runs while the tests are being registered, before any test starts.
  try {
    return Month().Prefixes("context");
  } catch (const testsupport::CaseFileError &) {
    // A static whose initializer throws is tried again on the next call, so Resolve in this one
    // test meets the same error and fails with its text.
    return {"unreadable"};
  }
}

// The static empty vector gives a missing section a valid reference to return.
const std::vector<CaseLine> &Lines(std::string_view section) {
  static const std::vector<CaseLine> none;
  const CaseSection *s = Month().Find(section);
  return s ? s->lines : none;
}

// --- A case with what it takes from its base -----------------------------------------------------

// An expected value with the line it comes from, for the derivation shown on a mismatch.
struct Expected {
  // The raw text, parsed only once the type of the field compared against is known.
  std::string value;
  const CaseLine *line = nullptr;
};

// Built by Resolve from the case and its chain of bases. The optionals keep "not given", which
// inherits from the base, apart from "given empty". Results and restype are keyed so that a case
// can override single entries of its base.
struct Case {
  std::map<std::string, std::string> settings;
  std::vector<const CaseLine *> rows;
  std::optional<std::vector<const CaseLine *>> cross, crossCalls, fundSums;
  std::map<std::pair<int, int>, const CaseLine *> results; // by GID and key
  std::map<std::string, Expected> restype;
  bool restypeUnwritten = false;
  const CaseLine *error = nullptr;
};

// The line of the section that names the value.
const CaseLine &LineWith(std::string_view section, std::string_view name) {
  // The first line in the section carrying the name wins. A missing name throws, and that fails
  // the test.
  for (const CaseLine &l : Lines(section))
    if (l.Has(name))
      return l;
  throw testsupport::CaseFileError(std::string(section) + ": no " + std::string(name) + "=");
}

int PeriodGid() { return testsupport::Integer(LineWith("context.period", "gid").Get("gid")); }

// Resolves the base first, then applies this case on top. Settings override key by key, rows
// append unless rows=replace, and sections given here replace the base's. The depth limit of 10
// stops a chain of bases that loops back on itself.
Case Resolve(const std::string &name, int depth = 0) {
  if (depth > 10)
    throw testsupport::CaseFileError(name + ": bases run in a circle");
  const CaseSection *settings = Month().Find(name + ".settings");
  if (!settings)
    throw testsupport::CaseFileError(name + ": no settings section");
  std::map<std::string, std::string> own;
  for (const CaseLine &l : settings->lines)
    for (const auto &t : l.tokens)
      own[t.name] = t.value;
  // The chosen name is compared as written: a key other than exactly "base" is passed on as a
  // setting.
  Case c = own.count("base") ? Resolve(own["base"], depth + 1) : Case{};
  // base and rows speak of this case's own sections; the other settings pass on.
  for (const auto &[key, value] : own)
    if (key != "base" && key != "rows")
      c.settings[key] = value;

  const auto rows = Month().Given(name, "rows");
  if (own.count("rows") && own["rows"] == "replace")
    c.rows.clear();
  if (rows)
    c.rows.insert(c.rows.end(), rows->begin(), rows->end());
  if (auto cross = Month().Given(name, "cross")) {
    // A new cross table also resets the calls, even to none, because the base's calls would not
    // produce this table.
    c.cross = cross;
    c.crossCalls = Month().Given(name, "cross_calls"); // calls made the base's table, not this one
  } else if (auto calls = Month().Given(name, "cross_calls")) {
    c.crossCalls = calls;
  }
  if (auto sums = Month().Given(name, "fund_sums"))
    c.fundSums = sums;
  if (auto error = Month().Given(name, "error"))
    c.error = error->empty() ? nullptr : error->front();

  if (const CaseSection *results = Month().Find(name + ".results")) {
    for (const CaseLine &l : results->lines) {
      if (l.Is("none")) {
        // A "none" line drops the results gathered so far, including those of the base; later
        // lines add again.
        c.results.clear();
        continue;
      }
      // A line without GID belongs to the period's person.
      const int gid = l.Has("GID") ? testsupport::Integer(l.Get("GID")) : PeriodGid();
      c.results[{gid, testsupport::Integer(l.Get("key"))}] = &l;
    }
  }
  if (const CaseSection *restype = Month().Find(name + ".restype")) {
    for (const CaseLine &l : restype->lines)
      for (const auto &t : l.tokens) {
        // "written=no" means the record must stay as constructed. Any field listed after it
        // switches back to comparing only the listed fields.
        if (t.name == "written" && t.value == "no") {
          c.restype.clear();
          c.restypeUnwritten = true;
        } else {
          c.restype[t.name] = {t.value, &l};
          c.restypeUnwritten = false;
        }
      }
  }
  return c;
}

// --- Reporting -----------------------------------------------------------------------------------

std::string Where(const CaseLine *line) { return testsupport::Derivation("month.txt", line); }

// ADD_FAILURE does not stop the test, so every mismatch of a case is reported.
void Mismatch(const std::string &what, const std::string &field, const std::string &expected,
              const std::string &actual, const CaseLine *line) {
  ADD_FAILURE() << what << ", " << field << ": expected " << expected << ", actual " << actual
                << Where(line);
}

void SameAmount(const std::string &what, const std::string &field, double expected, double actual,
                const CaseLine *line) {
  // Written as a negation so that a NaN on either side counts as a mismatch.
  if (!(std::fabs(expected - actual) <= Tolerance))
    Mismatch(what, field, testsupport::ClockText(expected), testsupport::ClockText(actual), line);
}

template <class T>
void Same(const std::string &what, const std::string &field, const T &expected, const T &actual,
          const CaseLine *line) {
  // Quotes around both values make empty and space-padded strings visible in the message.
  if (!(expected == actual)) {
    std::ostringstream e, a;
    e << '\'' << expected << '\'';
    a << '\'' << actual << '\'';
    Mismatch(what, field, e.str(), a.str(), line);
  }
}

// Shows a null field as the word null, the same as the file writes it.
std::string Text(memtable::TField &f) { return f.IsNull() ? "null" : f.AsString(); }

std::string Flag(memtable::TField &f) {
  return f.IsNull() ? "null" : f.AsBoolean() ? "true" : "false";
}

// Compares the current row of a table with an expected line: every field named there, and null
// for every other field but those skipped.
void SameRow(const std::string &what, TkbmMemTable &t, const CaseLine &line,
             const std::set<std::string> &skip) {
  // Named fields missing from the table are reported first, since the loop below only walks the
  // table's own fields.
  for (const auto &token : line.tokens)
    if (!t.FindField(token.name))
      ADD_FAILURE() << what << ": the table has no field " << token.name << Where(&line);
  for (int i = 0; i < t.FieldCount(); ++i) {
    memtable::TField &f = t.Fields(i);
    if (skip.count(f.FieldName()))
      continue;
    const testsupport::CaseToken *token = nullptr;
    // Tokens are matched through FindField to the same field object. If a name appears twice, the
    // last token wins.
    for (const auto &candidate : line.tokens)
      if (t.FindField(candidate.name) == &f)
        token = &candidate;
    // The token is parsed by the field's own type, so the variant alternative picks the comparison
    // below.
    const memtable::Value expected =
        token ? testsupport::FieldValue(f.DataType(), token->value) : memtable::Value();
    // If either side is null, only their nullness is compared, because a null field has no typed
    // value to read.
    if (memtable::IsNull(expected) || f.IsNull()) {
      if (memtable::IsNull(expected) != f.IsNull())
        Mismatch(what, f.FieldName(), token ? token->value : "null", Text(f), &line);
    } else if (std::holds_alternative<double>(expected)) {
      SameAmount(what, f.FieldName(), std::get<double>(expected), f.AsFloat(), &line);
    } else if (std::holds_alternative<int64_t>(expected)) {
      Same(what, f.FieldName(), std::get<int64_t>(expected), f.AsInteger(), &line);
    } else if (std::holds_alternative<bool>(expected)) {
      Same(what, f.FieldName(), std::get<bool>(expected), f.AsBoolean(), &line);
    } else {
      Same(what, f.FieldName(), std::get<std::string>(expected), f.AsString(), &line);
    }
  }
}

// Compares a table, in its current order from the first row, with the expected lines.
void SameTable(const std::string &what, TkbmMemTable &t, const std::vector<const CaseLine *> &lines,
               const std::set<std::string> &skip) {
  // Extra table rows are reported one by one and the count keeps going, so the shortfall check
  // below sees the true number written.
  size_t i = 0;
  for (t.First(); !t.Eof(); t.Next(), ++i) {
    if (i >= lines.size()) {
      ADD_FAILURE() << what << ": a row more than expected: "
                    << testsupport::FilledFields(t, {.skip = {"Pit"}});
      continue;
    }
    SameRow(what + " row " + std::to_string(i + 1), t, *lines[i], skip);
  }
  if (i < lines.size())
    ADD_FAILURE() << what << ": " << lines.size() << " rows expected, " << i << " written"
                  << Where(lines[i]);
}

// Sets the fields that a line names on the table's pending row, by their types; values in
// `later` are left to the caller.
void SetFields(TkbmMemTable &t, const CaseLine &line, const std::set<std::string> &later = {}) {
  // `later` is matched against token values, not names: a token whose value is in it, such as
  // frac, is skipped here for the caller to fill in.
  for (const auto &token : line.tokens) {
    memtable::TField *f = t.FindField(token.name);
    if (!f)
      ADD_FAILURE() << t.Name << " has no field " << token.name << Where(&line);
    else if (!later.count(token.value))
      f->SetValue(testsupport::FieldValue(f->DataType(), token.value));
  }
}

// A misspelt name would leave its expectation unchecked.
void OnlyNames(const CaseLine &line, const std::set<std::string> &names) {
  // Only lines that list every allowed name are checked.
  for (const auto &token : line.tokens)
    if (!names.count(token.name))
      ADD_FAILURE() << "unknown name " << token.name << Where(&line);
}

// --- RResultType ---------------------------------------------------------------------------------

using Member = std::variant<int RResultType::*, double RResultType::*, std::string RResultType::*>;

// Each name paired with a member pointer. The variant's type decides whether SameResType parses
// and compares the value as an int, an amount or text.
const std::pair<const char *, Member> ResTypeFields[] = {
    {"Gid", &RResultType::Gid},
    {"DenBezfondu", &RResultType::DenBezfondu},
    {"Prescas", &RResultType::Prescas},
    {"PrevedenyPrescas", &RResultType::PrevedenyPrescas},
    {"FoDen", &RResultType::FoDen},
    {"FoPlan", &RResultType::FoPlan},
    {"DenPlusFondy", &RResultType::DenPlusFondy},
    {"Plan", &RResultType::Plan},
    {"UpravenyPlan", &RResultType::UpravenyPlan},
    {"Saldo", &RResultType::Saldo},
    {"ObedCelkem", &RResultType::ObedCelkem},
    {"ObedDnu", &RResultType::ObedDnu},
    {"PracDnu", &RResultType::PracDnu},
    {"FoDeni", &RResultType::FoDeni},
    {"FoPlani", &RResultType::FoPlani},
    {"OdpracDnu", &RResultType::OdpracDnu},
    {"Noc", &RResultType::Noc},
    {"Noci", &RResultType::Noci},
    {"Gids", &RResultType::Gids},
    {"Pr", &RResultType::Pr},
    {"Jm", &RResultType::Jm},
    {"PID", &RResultType::PID},
    {"Psid", &RResultType::Psid},
    {"Psids", &RResultType::Psids},
    {"ProplatitPrescas", &RResultType::ProplatitPrescas},
    {"SaldoCiste", &RResultType::SaldoCiste},
    {"NhRegistruj", &RResultType::NhRegistruj},
    {"NhOdecti", &RResultType::NhOdecti},
};

// The first argument only picks the overload by the member's type; its value is ignored.
int Parsed(int, std::string_view s) { return testsupport::Integer(s); }
double Parsed(double, std::string_view s) { return testsupport::Amount(s); }
std::string Parsed(const std::string &, std::string_view s) { return std::string(s); }

// The fields the case lists; all of them, as a new instance holds them, when it says the record
// is not written.
void SameResType(const Case &c, const RResultType &actual) {
  // A default-constructed record gives the expected value of each field that the case does not
  // list.
  const RResultType fresh;
  for (const auto &[name, member] : ResTypeFields) {
    const auto it = c.restype.find(name);
    const bool listed = it != c.restype.end();
    // Unlisted fields are checked only when the case says the record is unwritten.
    if (!listed && !c.restypeUnwritten)
      continue;
    const CaseLine *line = listed ? it->second.line : nullptr;
    std::visit(
        // The binding goes in by name: clang 14 cannot capture a structured binding.
        [&, &name = name](auto field) {
          // Starts from the fresh value so that its type fixes which Parsed overload and
          // comparison apply.
          auto expected = fresh.*field;
          if (listed)
            expected = Parsed(expected, it->second.value);
          // Amounts go through the tolerance; ints and strings must be equal.
          if constexpr (std::is_same_v<decltype(expected), double>)
            SameAmount("ResType", name, expected, actual.*field, line);
          else
            Same("ResType", name, expected, actual.*field, line);
        },
        member);
  }
  // Reports restype names that match no entry of the table, since those would otherwise go
  // unchecked.
  for (const auto &[name, expected] : c.restype) {
    bool known = false;
    for (const auto &field : ResTypeFields)
      known = known || name == field.first;
    if (!known)
      ADD_FAILURE() << "ResType has no field " << name << Where(expected.line);
  }
}

// A missing setting reads as empty, which the callers treat as the default.
std::string Setting(const Case &c, const std::string &key) {
  const auto it = c.settings.find(key);
  return it == c.settings.end() ? "" : it->second;
}

// --- The run -------------------------------------------------------------------------------------

// What a step raised: nothing, or the exception's class and text.
struct Outcome {
  bool raised = false;
  bool vysledky = false;
  std::string text;
};

// The EVysledky handler comes first, so that case is marked apart. Exceptions of other types are
// not caught here and reach the test framework.
template <class F> Outcome Try(F &&f) {
  try {
    f();
  } catch (const EVysledky &e) {
    return {true, true, e.what()};
  } catch (const rtl::Exception &e) {
    return {true, false, e.what()};
  }
  return {};
}

class GoldenMonth : public ::testing::TestWithParam<std::string> {
protected:
  // Runs before each case's context is built.
  GoldenMonth() { testsupport::ResultLabels(); }

  // The context of the period's person, from the persons, holidays and an empty TINI section.
  void MakeContext() {
    const CaseLine &period = LineWith("context.period", "from");
    const int gid = PeriodGid();
    // An empty TINI, so that no option left by another test changes the month.
    ctx.Tini({});
    std::vector<double> holidays;
    for (const CaseLine &l : Lines("context.holidays"))
      holidays.push_back(testsupport::DayNumber(l.Get("DI")));
    testsupport::Holidays(ctx.db, holidays);
    testsupport::Plans(ctx.db, gid, {});
    PersonsTable();
    global = TGlobal::Create(gid, testsupport::DayNumber(period.Get("from")),
                             testsupport::DayNumber(period.Get("to")), ctx.Sources());
    // The figures the hand derivations start from.
    const CaseLine &figures = LineWith("context.period", "PracDnu");
    Same("context", "PracDnu", testsupport::Integer(figures.Get("PracDnu")),
         global->Obdobi().PracDnu(), &figures);
    SameAmount("context", "OriginalPlan", testsupport::Duration(figures.Get("OriginalPlan")),
               global->Obdobi().OriginalPlan(), &figures);
    SameAmount("context", "PracDoba", testsupport::Duration(figures.Get("PracDoba")),
               static_cast<double>(global->PrD()), &figures);
  }

  // Fields the persons rows do not name are 0 or empty.
  void PersonsTable() {
    std::vector<testsupport::Column> columns = testsupport::PersonColumns();
    columns.push_back({"DMAX", TFieldType::ftInteger});
    columns.push_back({"TI", TFieldType::ftString, 20});
    testsupport::Build(ctx.persons, columns, {});
    for (const CaseLine &l : Lines("context.persons")) {
      ctx.persons.Append();
      for (const auto &c : columns)
        ctx.persons.FieldByName(c.name).SetValue(
            c.type == TFieldType::ftString ? memtable::Value(std::string()) : int64_t{0});
      SetFields(ctx.persons, l);
      ctx.persons.Post();
    }
  }

  // Columns the results read from the fund definitions. Each context.funds line becomes one row,
  // in file order.
  void FundDefinitions() {
    testsupport::Build(definitions,
                       {{"PKEY", TFieldType::ftInteger},
                        {"NAZEV", TFieldType::ftString, 30},
                        {"PRICITEJ_K_FONDU", TFieldType::ftSmallint},
                        {"PLUS_DNY", TFieldType::ftSmallint},
                        {"MINUS_NORMA", TFieldType::ftSmallint},
                        {"STRAVENKY", TFieldType::ftSmallint},
                        {"OBED_NAROK", TFieldType::ftSmallint},
                        {"NHVOLNO", TFieldType::ftSmallint},
                        {"PREVODSALDA", TFieldType::ftSmallint}},
                       {});
    for (const CaseLine &l : Lines("context.funds")) {
      definitions.Append();
      SetFields(definitions, l);
      definitions.Post();
    }
  }

  // The day rows, PKEY numbered from 100000; an amount written frac is DT - Trunc(DT) of the row.
  void DayRows(const Case &c) {
    CreatekTb(kTb);
    int64_t pkey = 100000;
    for (const CaseLine *l : c.rows) {
      ASSERT_TRUE(l->Has("GID")) << "a day row without GID" << Where(l);
      kTb.Append();
      kTb.FieldByName("PKEY").SetAsInteger(pkey++);
      // DT has to be set first, because the frac amounts are computed from it.
      SetFields(kTb, *l, {"frac", "-frac"});
      for (const auto &token : l->tokens)
        if (token.value == "frac" || token.value == "-frac") {
          const double dt = kTb.FieldByName("DT").AsFloat();
          // For a DT of 3.25, frac is 0.25 and -frac is -0.25.
          const double frac = dt - static_cast<double>(rtl::Trunc(dt));
          kTb.FieldByName(token.name).SetAsFloat(token.value == "frac" ? frac : -frac);
        }
      kTb.Post();
    }
  }

  // The cross table: made by the listed calls and checked against the case's table, then the
  // case's table itself (with the other persons' rows) loaded as the results' input.
  void CrossTable(const Case &c) {
    cros = std::make_unique<TCrosTable>(global.get());
    cros->ClearTable();
    const std::vector<const CaseLine *> expected =
        c.cross.value_or(std::vector<const CaseLine *>{});
    if (c.crossCalls) {
      TCrosTable made(global.get());
      made.ClearTable();
      std::set<int> gids;
      for (const CaseLine *l : *c.crossCalls) {
        const int gid = testsupport::Integer(l->Get("GID"));
        gids.insert(gid);
        made.RozdelDnyPlusPrescas(gid, testsupport::DayNumber(l->Get("DI")),
                                  testsupport::Duration(l->Get("den")),
                                  testsupport::Duration(l->Get("prescas")));
      }
      std::vector<const CaseLine *> ofCalls;
      for (const CaseLine *l : expected)
        if (gids.count(testsupport::Integer(l->Get("GID"))))
          ofCalls.push_back(l);
      // The sm_idx index puts the made rows in the order the expected lines follow.
      made.kCross().SetIndexName("sm_idx");
      SameTable("cross table made by the calls", made.kCross(), ofCalls, {"Pit"});
    }
    for (const CaseLine *l : expected) {
      cros->kCross().Append();
      // Expected rows are appended in file order, with the same types as SetFields gives
      // elsewhere.
      SetFields(cros->kCross(), *l);
      cros->kCross().Post();
    }
  }

  // feed, cross and global are handled by Run and the test body. Any other unknown key is
  // reported, so a misspelt setting is caught.
  void Setters(const Case &c, TVysledky &vys) {
    for (const auto &[key, value] : c.settings) {
      if (key == "PrijatyPrescas")
        vys.SetPrijatyPrescas(testsupport::Amount(value));
      else if (key == "OdeslanyPrescas")
        vys.SetOdeslanyPrescas(testsupport::Amount(value));
      else if (key == "CorFinSaldo")
        vys.CorFinSaldo(testsupport::Amount(value));
      else if (key == "NPP150")
        vys.SetNPP150(testsupport::Amount(value));
      else if (key == "SumNhb150")
        vys.SetSumNhb150(testsupport::Amount(value));
      else if (key == "RidiciPracovnik")
        vys.SetRidiciPracovnik(testsupport::Boolean(value));
      else if (key == "ZapoctiPrescas")
        vys.SetZapoctiPrescas(testsupport::Boolean(value));
      else if (key != "feed" && key != "cross" && key != "global")
        ADD_FAILURE() << "unknown setting " << key;
    }
  }

  // Feeds and writes as the case says; the step that raised, if any, as "row N" or the call.
  std::pair<Outcome, std::string> Run(const Case &c, TVysledky &vys) {
    const std::string feed = Setting(c, "feed");
    if (feed == "PrepareGID")
      return {Try([&] { vys.PrepareGID(); }), "PrepareGID"};
    // An empty feed also fails here and then falls through to feeding the rows.
    EXPECT_EQ(feed, "AddBUcet2") << "unknown feed";
    int at = 0;
    for (kTb.First(); !kTb.Eof(); kTb.Next()) {
      ++at;
      const Outcome o = Try([&] { vys.AddBUcet2(); });
      if (o.raised)
        return {o, "row " + std::to_string(at)};
    }
    return {Try([&] { vys.ZapisVysledky(); }), "ZapisVysledky"};
  }

  // Each written row is looked up by GID and Pkey and must be marked present=yes. A line with any
  // other present value expects that row to be absent. The last check requires the rows to read in
  // ascending (GID, key) order.
  void SameResults(const Case &c, TkbmMemTable &kVys) {
    std::vector<std::pair<int, int>> written;
    for (kVys.First(); !kVys.Eof(); kVys.Next()) {
      const std::pair<int, int> at = {static_cast<int>(kVys.FieldByName("GID").AsInteger()),
                                      static_cast<int>(kVys.FieldByName("Pkey").AsInteger())};
      written.push_back(at);
      const std::string what =
          "result GID " + std::to_string(at.first) + " key " + std::to_string(at.second);
      const auto it = c.results.find(at);
      if (it == c.results.end() || it->second->Get("present") != "yes") {
        ADD_FAILURE() << what << ": written but not expected"
                      << (it == c.results.end() ? "" : Where(it->second));
        continue;
      }
      SameResult(what, kVys, *it->second);
    }
    std::vector<std::pair<int, int>> expected;
    for (const auto &[at, line] : c.results)
      if (line->Get("present") == "yes")
        expected.push_back(at);
    for (const auto &at : expected)
      if (std::find(written.begin(), written.end(), at) == written.end())
        ADD_FAILURE() << "result GID " << at.first << " key " << at.second
                      << ": expected but not written" << Where(c.results.at(at));
    std::vector<std::pair<int, int>> sorted = written;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(written, sorted) << "the result rows do not read in GID and key order";
  }

  void SameResult(const std::string &what, TkbmMemTable &kVys, const CaseLine &line) {
    OnlyNames(line, {"GID", "key", "present", "value", "frac", "count", "visible", "bold", "show",
                     "label"});
    const double frac = testsupport::Fraction(line.Get("frac"));
    // The readable value and the exact fraction of the file must say the same.
    if (std::fabs(testsupport::Duration(line.Get("value")) - frac) > 0.5 / 86400)
      ADD_FAILURE() << what << ": month.txt gives value " << line.Get("value") << " but frac "
                    << line.Get("frac") << Where(&line);
    // The exact frac, not the readable value, is what the field must match.
    SameAmount(what, "Value", frac, kVys.FieldByName("Value").AsFloat(), &line);
    Same(what, "Count", line.Get("count"), Text(kVys.FieldByName("Count")), &line);
    Same(what, "Visible", line.Get("visible"), Flag(kVys.FieldByName("Visible")), &line);
    Same(what, "Bold", line.Get("bold"), Flag(kVys.FieldByName("Bold")), &line);
    Same(what, "ShowValue", line.Get("show"), kVys.FieldByName("ShowValue").DisplayText(), &line);
    const std::string &label = line.Get("label");
    // A label written as "msg:N" is looked up by its number in SetupMessages; any other label is
    // compared as written.
    Same(what, "Name",
         label.rfind("msg:", 0) == 0 ? core::SetupMessages.at(testsupport::Integer(label.substr(4)))
                                     : label,
         kVys.FieldByName("Name").AsString(), &line);
    // These result rows must never carry a name.
    Same(what, "PrJm", std::string("null"), Text(kVys.FieldByName("PrJm")), &line);
  }

  // ctx has to outlive global, which is created from ctx.Sources().
  testsupport::EvalContext ctx;
  std::unique_ptr<TGlobal> global;
  TkbmMemTable kTb{"kTb"};
  TkbmMemTable definitions{"kfondy"};
  std::unique_ptr<TCrosTable> cros;
};

// Runs the case in order: context, funds, day rows, cross table, setters, run. It then checks
// either the raised error or the result rows, ResType and the fund sums.
TEST_P(GoldenMonth, Results) {
  const Case c = Resolve(GetParam());
  MakeContext();
  FundDefinitions();
  DayRows(c);
  // An ASSERT inside DayRows returns only from DayRows, so the test has to stop here itself.
  if (HasFatalFailure())
    return;
  CrossTable(c);

  TVysledky vys(kTb, definitions);
  // A case can leave out global or the cross table to check what happens without them.
  if (Setting(c, "global") != "none")
    vys.Setglobal(global.get());
  if (Setting(c, "cross") != "none")
    vys.SetKCro(&cros->kCross());
  Setters(c, vys);

  const auto [outcome, step] = Run(c, vys);
  if (c.error) {
    const CaseLine &e = *c.error;
    OnlyNames(e, {"at", "call", "class", "text"});
    const std::string where = e.Has("at") ? "row " + e.Get("at") : e.Get("call");
    // The step that raised must match the case: the file's row or call, or nothing if the run
    // completed.
    Same("error", "raised by", where, outcome.raised ? step : std::string("nothing"), c.error);
    Same("error", "text", e.Get("text"), outcome.text, c.error);
    if (e.Has("class"))
      Same("error", "class", e.Get("class"),
           std::string(outcome.vysledky ? "EVysledky" : "rtl::Exception"), c.error);
    // When the error is at a feed row, the case checks that nothing was written and that ResType
    // is still as constructed, and it stops there.
    if (e.Has("at")) {
      // A run that stops while feeding writes nothing.
      EXPECT_TRUE(vys.kVys().IsEmpty()) << "results written after a failed feed";
      Case unwritten;
      unwritten.restypeUnwritten = true;
      SameResType(unwritten, vys.ResType());
      return;
    }
  } else if (outcome.raised) {
    FAIL() << step << " raised '" << outcome.text << "'";
  }

  // Row 100000 is the first day row, so PrepareGID must leave kTb back on its first row.
  if (Setting(c, "feed") == "PrepareGID" && !c.rows.empty()) {
    EXPECT_EQ(kTb.FieldByName("PKEY").AsInteger(), 100000) << "kTb is not back on its first row";
  }
  SameResults(c, vys.kVys());
  SameResType(c, vys.ResType());
  if (c.fundSums)
    SameTable("fund sums", vys.getFondy(), *c.fundSums, {"Pit"});
}

// The case names become the test names, so they must use only characters that gtest allows in a
// test name.
INSTANTIATE_TEST_SUITE_P(Month, GoldenMonth, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           return info.param;
                         });

} // namespace
} // namespace engine
