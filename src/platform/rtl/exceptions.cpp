/*
 * Assert throws EAssertionFailed, naming the message, unit and line, when the condition is false.
 */
#include "platform/rtl/exceptions.h"

#include "platform/rtl/format.h"

namespace rtl {

void Assert(bool condition, const std::string &message, const char *unit, int line) {
  if (!condition)
    throw EAssertionFailed(Format("%s (%s.pas, line %d)", {message, unit, line}));
}

} // namespace rtl
