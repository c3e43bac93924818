// An evaluation context for engine tests, built without a database: the selects are answered from
// small tables by their exact text, the TINI parameters and the person's group settings are rows
// made in the test.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/InitUnit2.h"
#include "engine/global.h"
#include "platform/rtl/exceptions.h"
#include "support/memtable_rows.h"

namespace testsupport {

// Selects answered by their exact text; any other select raises, naming it.
class FakeSelects {
public:
  // The table that answers sql, made empty and without structure.
  memtable::TkbmMemTable &Answer(const std::string &sql) {
    auto &table = tables_[sql];
    table = std::make_unique<memtable::TkbmMemTable>("answer");
    return *table;
  }
  core::TOnDataSet Callback() {
    return [this](rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &target) {
      auto it = tables_.find(sql);
      if (it == tables_.end())
        throw rtl::Exception("unexpected select: " + sql);
      target.Close();
      target.LoadFromDataSet(*it->second, memtable::mtcpoStructure | memtable::mtcpoProperties);
    };
  }

private:
  std::map<std::string, std::unique_ptr<memtable::TkbmMemTable>> tables_;
};

// TINI rows of section DOCH, loaded again whenever the parameter list opens the table.
class TiniTable : public memtable::TkbmMemTable {
public:
  explicit TiniTable(std::vector<std::pair<std::string, std::string>> rows)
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

// The group settings of a person as the person pool holds them (times as fractions of a day,
// steps and working time as the group's codes).
struct GroupSettings {
  int64_t gid = 5;
  int64_t dsmena = 1; // 11: lunch is deducted
  double ob1 = 4.5 / 24, ob2 = 9.0 / 24, ob3 = 18.0 / 24, dpausa = 0.5 / 24;
  int64_t dden = 0, dpr = 0, dod = 0;
  double pracdoba = 8.0 / 24;
  int64_t cutprichod = 0;
  double cprichod = 0;
  int64_t cutodchod = 0;
  double codchod = 0;
  int64_t dmax = 12;
};

// A context of one person over days odI..doI: the given holidays, no working-time plan (so Monday
// to Friday at the group's working time), the given TINI rows.
class ContextBuilder {
public:
  ContextBuilder() {
    Build(shad_,
          {{"LGNUM", memtable::TFieldType::ftInteger},
           {"LGNAME", memtable::TFieldType::ftString, 25}},
          {});
    Holidays({});
  }

  FakeSelects &Selects() { return selects_; }

  void Holidays(const std::vector<double> &days) {
    std::vector<Row> rows;
    for (double d : days)
      rows.push_back({d});
    Build(selects_.Answer("select * from SVIATKY"), {{"DI", memtable::TFieldType::ftDate}}, rows);
  }

  // The TINI rows are never empty: one row keeps the parameter list from reporting an empty table.
  std::unique_ptr<engine::TGlobal> Make(const GroupSettings &g, int odI, int doI,
                                        std::vector<std::pair<std::string, std::string>> tini) {
    tini.emplace_back("VarovneHlasky", "1");
    Build(selects_.Answer("select crkol.fkey from person,crkol where (crkol.psid=person.ps or "
                          "crkol.gid=person.gid) and person.gid=" +
                          std::to_string(g.gid) + " order by crkol.gid DESC"),
          {{"FKEY", memtable::TFieldType::ftInteger}}, {});
    par_.reset();
    tini_ = std::make_unique<TiniTable>(std::move(tini));
    par_ = std::make_unique<core::TPar>(*tini_);
    Persons(g);
    return engine::TGlobal::Create(static_cast<int>(g.gid), odI, doI,
                                   {par_.get(), &persons_, selects_.Callback(), &shad_, nullptr});
  }

private:
  void Persons(const GroupSettings &g) {
    using memtable::TFieldType;
    persons_.Reset();
    Build(persons_,
          {{"GID", TFieldType::ftInteger},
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
           {"DYNZAO", TFieldType::ftSmallint},
           {"DMAX", TFieldType::ftInteger}},
          {{g.gid,
            std::string("Nováková"),
            std::string("Jana"),
            std::string("105"),
            int64_t{10},
            std::string("Dílna"),
            int64_t{0},
            g.dsmena,
            g.ob1,
            g.ob2,
            g.ob3,
            g.dpausa,
            g.dden,
            g.dpr,
            g.dod,
            g.pracdoba,
            int64_t{0},
            int64_t{0},
            g.cutprichod,
            g.cprichod,
            g.cutodchod,
            g.codchod,
            int64_t{0},
            int64_t{0},
            int64_t{0},
            int64_t{0},
            g.dmax}});
  }

  FakeSelects selects_;
  std::unique_ptr<TiniTable> tini_;
  std::unique_ptr<core::TPar> par_;
  memtable::TkbmMemTable persons_{"persons"};
  memtable::TkbmMemTable shad_{"shad"};
};

} // namespace testsupport
