// The two callbacks through which model and engine objects reach the database; the data module
// implements both.
#pragma once

#include <functional>
#include <string>

#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace core {

// Runs a select and reloads the table with its structure and rows.
using TOnDataSet = std::function<void(rtl::TObject *Sender, const std::string &sql,
                                      memtable::TkbmMemTable &kmDataSet)>;
// Executes one complete statement; a database error reaches the caller as an exception.
using TNotifySql = std::function<void(rtl::TObject *Sender, const std::string &sql)>;

// A text as an SQL string literal: in quotes, with its quotes doubled, so that no value can end the
// literal and change what the statement does.
std::string QuotedSql(std::string_view text);

} // namespace core
