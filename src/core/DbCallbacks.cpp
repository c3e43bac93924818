/*
 * Builds an SQL string literal by doubling each quote: it's becomes 'it''s'.
 */
#include "core/DbCallbacks.h"

namespace core {

std::string QuotedSql(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    if (c == '\'')
      quoted += '\'';
  }
  return quoted + "'";
}

} // namespace core
