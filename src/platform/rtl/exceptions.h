// The exception classes of the run-time layer. Every failure the system reports is an
// rtl::Exception (or a descendant) whose message is the system's own text.
#pragma once

#include <stdexcept>
#include <string>

namespace rtl {

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string &message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that is not a number, date or time, or a format that does not fit its arguments.
class EConvertError : public Exception {
  using Exception::Exception;
};

// An index outside a container.
class ERangeError : public Exception {
  using Exception::Exception;
};

// An index outside a string list.
class EStringListError : public Exception {
  using Exception::Exception;
};

// A file that cannot be opened.
class EFOpenError : public Exception {
  using Exception::Exception;
};

// An internal consistency check that failed.
class EAssertionFailed : public Exception {
  using Exception::Exception;
};

// A virtual operation that the object's class does not provide.
class EAbstractError : public Exception {
public:
  EAbstractError() : Exception("Abstract Error") {}
};

// An object taken as a class it is not of.
class EInvalidCast : public Exception {
public:
  EInvalidCast() : Exception("Invalid class typecast") {}
};

// Work given up because it was asked to stop; whoever asked tells it.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};

// Raises EAssertionFailed with "message (unit.pas, line N)" unless the condition holds. The unit
// and line are the ones the system's assertion texts name.
void Assert(bool condition, const std::string &message, const char *unit, int line);

} // namespace rtl
