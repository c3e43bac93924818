#include "platform/memtable/value.h"

#include "platform/rtl/collation.h"

namespace memtable {

namespace {

// A number, a boolean as 0 or 1; false for null and texts.
bool AsNumber(const Value &v, double &number) {
  if (const auto *i = std::get_if<int64_t>(&v))
    number = static_cast<double>(*i);
  else if (const auto *d = std::get_if<double>(&v))
    number = *d;
  else if (const auto *b = std::get_if<bool>(&v))
    number = *b ? 1 : 0;
  else
    return false;
  return true;
}

template <class T> int Sign(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

int CompareValues(const Value &a, const Value &b, bool caseInsensitive) {
  // Keys of one field mostly hold one type; those pairs go first.
  if (a.index() == b.index()) {
    if (const auto *i = std::get_if<int64_t>(&a))
      return Sign(*i, *std::get_if<int64_t>(&b));
    if (const auto *d = std::get_if<double>(&a))
      return Sign(*d, *std::get_if<double>(&b));
  }
  const bool nullA = IsNull(a), nullB = IsNull(b);
  if (nullA || nullB)
    return nullA == nullB ? 0 : (nullA ? -1 : 1);
  const auto *textA = std::get_if<std::string>(&a);
  const auto *textB = std::get_if<std::string>(&b);
  if (textA != nullptr && textB != nullptr)
    return rtl::CompareCzech(*textA, *textB, caseInsensitive);
  double x = 0, y = 0;
  if (AsNumber(a, x) && AsNumber(b, y))
    return Sign(x, y);
  // A text against a number: texts sort after numbers, so the order stays total.
  return textA != nullptr ? 1 : -1;
}

} // namespace memtable
