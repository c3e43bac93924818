// The raw fetch that the database benchmarks set their operations against: the selects an
// operation ran in its warm-up, recorded in its order, run again through the data module, each
// into a memory table of its own.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/memtable/memtable.h"
#include "web/DatamoduleUnit.h"

namespace bench {

class RecordedSelects {
public:
  void Record(const std::string &sql) {
    selects_.push_back({sql, std::make_unique<memtable::TkbmMemTable>("fetch")});
  }
  void Clear() { selects_.clear(); }

  void Fetch(web::Tdmd &dm) {
    for (auto &[sql, table] : selects_)
      dm.DoDataSet(nullptr, sql, *table);
  }

  int Count() const { return static_cast<int>(selects_.size()); }
  // The rows of the last fetch.
  int Rows() const {
    int rows = 0;
    for (const auto &[sql, table] : selects_)
      rows += table->RecordCount();
    return rows;
  }

private:
  std::vector<std::pair<std::string, std::unique_ptr<memtable::TkbmMemTable>>> selects_;
};

} // namespace bench
