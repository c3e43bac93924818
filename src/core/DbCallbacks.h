// The callbacks through which model and engine objects reach the database; the data module
// implements them.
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

// What a piece of work asks of the database's transaction. Its statements are stored together or
// not at all: Start comes before the first, then Commit after the last, or Rollback when the work
// failed half way.
enum class TTransactionStep { Start, Commit, Rollback };
// Takes one step; a database error reaches the caller as an exception.
using TOnTransaction = std::function<void(rtl::TObject *Sender, TTransactionStep Step)>;

// A text as an SQL string literal: in quotes, with its quotes doubled, so that no value can end the
// literal and change what the statement does.
std::string QuotedSql(std::string_view text);

} // namespace core
