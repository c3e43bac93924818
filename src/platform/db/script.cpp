/*
 * Splits an SQL script into statements and runs them one after another in a transaction.
 * SplitScript cuts the text at each ';' outside quotes and drops its comments. RunScript executes
 * each piece with ExecSQL and commits retaining after a metadata change, so later statements see
 * it. It commits retaining once more at the end.
 */
#include "platform/db/script.h"

#include <algorithm>
#include <cctype>

#include "platform/db/query.h"
#include "platform/rtl/exceptions.h"

namespace db {

// A "--" comment is dropped up to its newline, which is kept. A block comment becomes one space.
// Quoted text is copied whole, so a ';' inside it does not split. An unclosed quote runs to the
// end, and an unclosed comment ends the script. Blank pieces are dropped: "a; ;b" gives "a" and
// "b".
std::vector<std::string> SplitScript(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  auto flush = [&] {
    const size_t begin = current.find_first_not_of(" \t\r\n");
    if (begin != std::string::npos)
      statements.push_back(current.substr(begin, current.find_last_not_of(" \t\r\n") - begin + 1));
    current.clear();
  };
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      i = script.find('\n', i);
      if (i == std::string_view::npos)
        break;
      current += '\n';
    } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
      i = script.find("*/", i + 2);
      if (i == std::string_view::npos)
        break;
      ++i;
      current += ' ';
    } else if (c == '\'' || c == '"') {
      const size_t end = script.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? script.size() : end + 1;
      current.append(script.substr(i, stop - i));
      i = stop - 1;
    } else if (c == ';') {
      flush();
    } else {
      current += c;
    }
  }
  flush();
  return statements;
}

namespace {

// A statement that changes the metadata; later statements see its effect only after a commit.
bool ChangesMetadata(const std::string &statement) {
  // Compares only the statement's first letters, case-insensitively, so "create table" matches
  // "CREATE". SplitScript has already trimmed leading blanks.
  for (const char *verb : {"CREATE", "ALTER", "DROP", "RECREATE", "SET", "COMMENT"}) {
    const size_t n = std::char_traits<char>::length(verb);
    if (statement.size() >= n && std::equal(verb, verb + n, statement.begin(), [](char a, char b) {
          return a == std::toupper(static_cast<unsigned char>(b));
        }))
      return true;
  }
  return false;
}

} // namespace

void RunScript(TIBTransaction &transaction, std::string_view script, std::stop_token stop) {
  TIBQuery query(transaction);
  for (const std::string &statement : SplitScript(script)) {
    // A stop request throws before the next statement and leaves the transaction to the caller.
    if (stop.stop_requested())
      throw rtl::EAbort();
    query.SQL = statement;
    try {
      query.ExecSQL();
      if (ChangesMetadata(statement))
        transaction.CommitRetaining();
    } catch (const EIBInterBaseError &e) {
      // Raised again with the failing statement appended, keeping all its codes.
      throw EIBInterBaseError(e.Message() + "\nin: " + statement, e.SQLCode, e.ErrorCodes,
                              e.SystemError, e.File);
    }
  }
  transaction.CommitRetaining();
}

} // namespace db
