// Filter expressions of memory tables and filtered indexes, such as "(ps<>3) and (idZakaz<>true)".
// An expression is parsed once, with its field names resolved to field numbers, into a small tree
// that Matches walks for each row without allocating.
//
// Grammar (keywords in any letter case, blanks anywhere between tokens):
//   expr       := andExpr { "or" andExpr }
//   andExpr    := notExpr { "and" notExpr }
//   notExpr    := "not" notExpr | "(" expr ")" | comparison
//   comparison := operand ("=" | "<>" | "<" | ">" | "<=" | ">=") operand
//   operand    := name | [any name] | integer | float | true | false | 'text'
// A name starts with a letter or "_" and goes on with letters, digits and "_"; the bytes of UTF-8
// sequences count as letters. A float has a "." and may have an exponent; numbers may have a sign
// and must not run into a letter, so "1e5" and "1and" are invalid.
// A text doubles its quotes ('it''s'). An operand is never parenthesised, so "(" always opens an
// expression: "(a=1)" is a comparison in parentheses and "(a) = 1" is invalid. There is no null
// literal: "null" is a field name.
//
// Comparisons order their operands as CompareValues does without case folding: numbers by value
// across integers and floats, booleans as 0 and 1, texts in Czech alphabetical order (equal only
// when they are the same bytes), and a text after every number, so between a text and a number
// "=" is false, "<>" true, and "<" holds with the number on the left. A comparison with a null
// operand is false whatever its operator, so "not" of it is true.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/value.h"
#include "platform/rtl/exceptions.h"

namespace memtable {

// A filter expression that does not parse, or names a field the table does not have.
class EFilterError : public rtl::Exception {
  using Exception::Exception;
};

class TFilterExpression {
public:
  // Parses text. fieldIndex gives the field number of a name, or -1 when the table has no such
  // field. Raises EFilterError for an empty or blank text too: the table treats an empty filter
  // as no filter before it gets here. The message names the whole expression and the fault, as in
  //   Filter expression "(a<>3" is invalid: ")" expected at position 6
  // where positions count bytes from 1.
  TFilterExpression(std::string_view text, const std::function<int(std::string_view)> &fieldIndex);

  // Whether a row passes; row[i] is the value of field number i. Raises rtl::ERangeError when the
  // row is too short for a field the expression names.
  bool Matches(std::span<const Value> row) const;

  // Whether the expression reads field number field.
  bool Reads(int field) const;

  const std::string &Text() const { return text_; }

private:
  class Parser;

  // A field of the row when field >= 0, otherwise the literal.
  struct Operand {
    int field = -1;
    Value literal;
  };

  // The operator is kept as the orders of the operands under which it holds, so "<=" is
  // {less, equal}; see the Order bits in filter.cpp.
  struct Comparison {
    Operand left;
    uint8_t holdsWhen = 0;
    Operand right;
  };

  enum class NodeKind { Compare, Not, And, Or };

  // The tree is stored in prefix order: a node's operands follow it, each one `size` nodes long,
  // so "and" and "or" take any number of operands and long chains cost no recursion.
  struct Node {
    NodeKind kind;
    uint32_t size;       // of the subtree rooted here, this node included
    uint32_t comparison; // index into comparisons_, for NodeKind::Compare
  };

  bool Holds(const Comparison &comparison, std::span<const Value> row) const;
  bool Evaluate(size_t node, std::span<const Value> row) const;

  std::string text_;
  std::vector<Node> nodes_;
  std::vector<Comparison> comparisons_;
  size_t fieldsNeeded_ = 0; // one more than the highest field number named
};

} // namespace memtable
