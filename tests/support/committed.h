// The rows of a select as the database has them committed, as text to compare: read in a
// transaction of their own, so that what the code under test holds in its own transaction does
// not show.
#pragma once

#include <functional>
#include <string>

#include "platform/db/database.h"
#include "platform/db/query.h"

namespace testsupport {

// "FIELD=value" for each field, blank-separated, the rows separated by "; ". A null shows as
// `null`, a float through `amount`, anything else as its text.
inline std::string CommittedRows(db::TIBDatabase &database, const std::string &sql,
                                 const std::function<std::string(double)> &amount,
                                 const std::string &null) {
  db::TIBTransaction transaction(database);
  db::TIBQuery select(transaction);
  select.SQL = sql;
  select.Open();
  std::string text;
  for (select.First(); !select.Eof(); select.Next()) {
    text += text.empty() ? "" : "; ";
    for (int i = 0; i < select.FieldCount(); ++i) {
      memtable::TField &f = select.Fields(i);
      text += (i ? " " : "") + f.FieldName() + "=" +
              (f.IsNull()                                      ? null
               : f.DataType() == memtable::TFieldType::ftFloat ? amount(f.AsFloat())
                                                               : f.AsString());
    }
  }
  transaction.Commit();
  return text;
}

} // namespace testsupport
