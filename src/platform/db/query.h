// A select or statement run in the transaction, with values bound to its "?" parameters.
//
// A select's result is a memory table: its columns become fields (TIMESTAMP a date-time, DATE
// whole days, TIME a day fraction, NUMERIC and DOUBLE floats, the integer types integers, texts
// and text blobs UTF-8, NULL null) and all its rows are read at once. A column name that repeats
// in one result is kept the first time; later ones are named NAME_1, NAME_2.
#pragma once

#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/memtable/memtable.h"

namespace db {

class TIBQuery : public memtable::TkbmMemTable {
public:
  explicit TIBQuery(TIBTransaction &transaction, std::string name = "");

  std::string SQL;
  // Bound to the "?" of SQL in order: anything that comes from outside the program goes here and
  // never into the text.
  std::vector<memtable::Value> Params;

  // Runs the select and holds its columns and rows. Raises EIBInterBaseError.
  void Open() override;
  // Closes the query, takes the select text without parameters and opens it.
  void Select(std::string sql);
  // Runs a statement that returns no rows. Raises EIBInterBaseError.
  void ExecSQL();

  TIBTransaction &Transaction() const { return transaction_; }

private:
  TIBTransaction &transaction_;
};

} // namespace db
