// An evaluation context for engine tests, built without a database: the selects of the period are
// answered from small tables by their exact text, the TINI parameters and the person's row with
// its group settings are made in code, and the users table holds a few names.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/InitUnit2.h"
#include "engine/global.h"
#include "support/memtable_rows.h"

namespace testsupport {

// A time of day or a duration.
inline double T(int h, int m, int s = 0) { return (h * 3600.0 + m * 60 + s) / 86400; }

// The time h:m on day number `day` as an entry's amount is made from its date-time: DT less its
// whole days, in doubles. One minute made so is a little more or less than T(0, 1).
inline double OfDay(int day, int h, int m) {
  const double dt = day + rtl::EncodeTime(h, m, 0, 0);
  return dt - static_cast<double>(rtl::Trunc(dt));
}

// Answers selects from tables registered under their exact text; any other select fails.
// Statements are logged, and fail while `failing` is set, as a database error would.
class FakeDb {
public:
  memtable::TkbmMemTable &Answer(const std::string &sql) {
    auto &table = tables_[sql];
    table = std::make_unique<memtable::TkbmMemTable>("answer");
    return *table;
  }
  core::TOnDataSet Callback() {
    return [this](rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &target) {
      asked.push_back(sql);
      auto it = tables_.find(sql);
      if (it == tables_.end())
        throw rtl::Exception("unexpected select: " + sql);
      target.Close();
      target.LoadFromDataSet(*it->second, memtable::mtcpoStructure | memtable::mtcpoProperties);
    };
  }
  core::TNotifySql Statements() {
    return [this](rtl::TObject *, const std::string &sql) {
      run.push_back(sql);
      if (failing)
        throw rtl::Exception("violation of CHECK constraint");
    };
  }
  std::vector<std::string> asked, run;
  bool failing = false;

private:
  std::map<std::string, std::unique_ptr<memtable::TkbmMemTable>> tables_;
};

inline std::string CrkolSql(int gid) {
  return "select crkol.fkey from person,crkol where (crkol.psid=person.ps or "
         "crkol.gid=person.gid) and person.gid=" +
         std::to_string(gid) + " order by crkol.gid DESC";
}

// The holidays of table SVIATKY, by day.
inline void Holidays(FakeDb &db, const std::vector<double> &days) {
  std::vector<Row> rows;
  for (double d : days)
    rows.push_back({d});
  Build(db.Answer("select * from SVIATKY"), {{"DI", memtable::TFieldType::ftDate}}, rows);
}

// The working-time plans assigned to person gid, the person's own first.
inline void Plans(FakeDb &db, int gid, std::initializer_list<int64_t> fkeys) {
  std::vector<Row> rows;
  for (int64_t f : fkeys)
    rows.push_back({f});
  Build(db.Answer(CrkolSql(gid)), {{"FKEY", memtable::TFieldType::ftInteger}}, rows);
}

// TINI rows of section DOCH; the table reloads them whenever the parameter list opens it, as a
// query runs its select again.
class TiniRows : public memtable::TkbmMemTable {
public:
  explicit TiniRows(std::vector<std::pair<std::string, std::string>> rows)
      : rows_(std::move(rows)) {}
  void Open() override {
    std::vector<memtable::TFieldDef> defs;
    for (const char *name : {"PKEY", "PRNM", "VLPAR", "TYP", "COMPNAME", "SECTION", "DESCR"})
      defs.emplace_back().Name = name;
    defs.front().DataType = memtable::TFieldType::ftInteger;
    for (size_t i = 1; i < defs.size(); ++i)
      defs[i].DataType = memtable::TFieldType::ftString;
    std::vector<std::vector<memtable::Value>> rows;
    int64_t pkey = 1;
    for (const auto &[name, value] : rows_)
      rows.push_back({pkey++, name, value, "", "", "DOCH", ""});
    LoadResult(defs, rows);
  }

private:
  std::vector<std::pair<std::string, std::string>> rows_;
};

// The person's row with its group settings, as the person pool holds it.
struct Person {
  int64_t gid = 5;
  int64_t dsmena = 11;
  double ob1 = T(4, 30), ob2 = T(9, 0), ob3 = T(18, 0), dpausa = T(0, 30);
  int64_t dden = 0, dpr = 0, dod = 0;
  double pracdoba = T(8, 0);
  int64_t ind = 0, dmes = 0;
  int64_t cutprichod = 0;
  double cprichod = 0;
  int64_t cutodchod = 0;
  double codchod = 0;
  int64_t dmax = 12;
  int64_t dynzao = 0;
};

// The columns of the persons table as the person pool holds them, without DMAX.
inline std::vector<Column> PersonColumns() {
  using memtable::TFieldType;
  return {{"GID", TFieldType::ftInteger},
          {"PR", TFieldType::ftString, 20},
          {"JM", TFieldType::ftString, 20},
          {"PID", TFieldType::ftString, 20},
          {"PSID", TFieldType::ftInteger},
          {"SKUPINA", TFieldType::ftString, 25},
          {"POCITAT_SMENY", TFieldType::ftInteger},
          {"DSMENA", TFieldType::ftInteger},
          {"OB1", TFieldType::ftFloat},
          {"OB2", TFieldType::ftFloat},
          {"OB3", TFieldType::ftFloat},
          {"DPAUSA", TFieldType::ftFloat},
          {"DDEN", TFieldType::ftSmallint},
          {"DPR", TFieldType::ftSmallint},
          {"DOD", TFieldType::ftSmallint},
          {"PRACDOBA", TFieldType::ftFloat},
          {"IND", TFieldType::ftSmallint},
          {"DMES", TFieldType::ftSmallint},
          {"CUTPRICHOD", TFieldType::ftSmallint},
          {"CPRICHOD", TFieldType::ftFloat},
          {"CUTODCHOD", TFieldType::ftSmallint},
          {"CODCHOD", TFieldType::ftFloat},
          {"VIKENDTOPRESCAS", TFieldType::ftSmallint},
          {"VYMAZSVATKY", TFieldType::ftSmallint},
          {"ROUNDSUBTOTAL", TFieldType::ftSmallint},
          {"DYNZAO", TFieldType::ftSmallint}};
}

// The persons table with person p, after another person (GID 4) so that the context has to find
// its own.
inline void PersonTable(memtable::TkbmMemTable &table, const Person &p, bool withDmax = true) {
  table.Reset();
  std::vector<Column> columns = PersonColumns();
  Row row = {p.gid,       std::string("Nováková"), std::string("Jana"), std::string("105"),
             int64_t{10}, std::string("Dílna")};
  for (memtable::Value v : std::initializer_list<memtable::Value>{
           int64_t{0},  p.dsmena,  p.ob1,      p.ob2,      p.ob3,      p.dpausa,     p.dden,
           p.dpr,       p.dod,     p.pracdoba, p.ind,      p.dmes,     p.cutprichod, p.cprichod,
           p.cutodchod, p.codchod, int64_t{1}, int64_t{0}, int64_t{0}, p.dynzao,     p.dmax})
    row.push_back(v);
  if (withDmax)
    columns.push_back({"DMAX", memtable::TFieldType::ftInteger});
  else
    row.pop_back();
  Row other = row;
  other[0] = int64_t{4};
  other[1] = std::string("Novák");
  Build(table, columns, {other, row});
}

// Everything a context is built from. Out of the box: the parameter VarovneHlasky on, no
// holidays, no working-time plan of person 5, and three users.
class EvalContext {
public:
  EvalContext() {
    Tini({{"VarovneHlasky", "1"}});
    Holidays(db, {});
    Plans(db, 5, {});
    Build(shad,
          {{"LGNUM", memtable::TFieldType::ftInteger},
           {"LGNAME", memtable::TFieldType::ftString, 25}},
          {{int64_t{1}, "admin"}, {int64_t{2}, "E"}, {int64_t{1}, "správce"}});
  }

  void Tini(std::vector<std::pair<std::string, std::string>> rows) {
    par.reset();
    tini = std::make_unique<TiniRows>(std::move(rows));
    par = std::make_unique<core::TPar>(*tini);
  }

  // The context of person p for the days odI to doI.
  std::unique_ptr<engine::TGlobal> Make(const Person &p, int odI, int doI) {
    PersonTable(persons, p);
    return engine::TGlobal::Create(static_cast<int>(p.gid), odI, doI, Sources());
  }

  engine::TGlobalSources Sources() { return {par.get(), &persons, db.Callback(), &shad, nullptr}; }

  FakeDb db;
  std::unique_ptr<TiniRows> tini;
  std::unique_ptr<core::TPar> par;
  memtable::TkbmMemTable persons{"persons"};
  memtable::TkbmMemTable shad{"shad"};
};

} // namespace testsupport
