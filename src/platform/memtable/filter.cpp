/*
 * Turns a filter text into a flat tree that is parsed once and then tested against many rows. The
 * constructor runs Parser, which reads with one token of lookahead and resolves each field name to
 * an index through the caller's callback. It appends nodes in prefix order, each node's size
 * counting its whole subtree, and keeps each comparison in a separate list that its node indexes
 * into. Matches checks that the row is long enough, then Evaluate walks the nodes from the root,
 * skipping subtrees by size and ending "and" and "or" early.
 */
#include "platform/memtable/filter.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/memtable/textcase.h"
#include "platform/rtl/format.h"

namespace memtable {

namespace {

// How the left operand orders against the right one, as the bits of Comparison::holdsWhen.
enum Order : uint8_t { kLess = 1, kEqual = 2, kGreater = 4 };

// Parentheses and "not" nest no deeper than this, which bounds the recursion of both the parser
// and Evaluate; real filters nest two or three levels.
constexpr int kMaxNesting = 100;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Every byte from 0x80 up counts as a name character, so UTF-8 field names with accented letters
// read as names without any decoding.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// The "!" is gathered into an operator spelling although no operator uses it, so "!=" is read
// whole and fails as an unknown operator.
bool IsOperatorChar(char c) { return c == '=' || c == '<' || c == '>' || c == '!'; }

// Reads a whole number or float spelling; false when it has characters left over or is out of
// range.
template <class T> bool ParseNumber(std::string_view spelling, T &number) {
  // from_chars takes a minus sign but no plus sign.
  if (spelling.front() == '+')
    spelling.remove_prefix(1);
  // Out-of-range input, such as twenty nines for an int64_t, gives result_out_of_range and so
  // false.
  const char *end = spelling.data() + spelling.size();
  const auto [ptr, ec] = std::from_chars(spelling.data(), end, number);
  return ec == std::errc() && ptr == end;
}

} // namespace

// A recursive-descent parser over a one-token lookahead. It appends the tree to the expression's
// nodes in prefix order: an "and" or "or" node is inserted before its operands once the parser
// has seen that there is more than one.
class TFilterExpression::Parser {
public:
  Parser(TFilterExpression &target, const std::function<int(std::string_view)> &fieldIndex)
      : target_(target), text_(target.text_), fieldIndex_(fieldIndex) {}

  void Run() {
    // Advance primes the lookahead. A text of only blanks is an empty expression. Leftover tokens,
    // such as the ")" in "a = 1 )", fail with "end of expression expected at position 7", since
    // positions count from 1.
    Advance();
    if (token_.kind == TokenKind::End)
      Fail("empty expression");
    ParseOr();
    if (token_.kind != TokenKind::End)
      FailExpected("end of expression");
  }

private:
  enum class TokenKind { End, Name, Literal, Operator, Open, Close, And, Or, Not };

  struct Token {
    TokenKind kind = TokenKind::End;
    size_t start = 0;
    std::string_view name; // of a Name, without its brackets
    Value literal;
    uint8_t holdsWhen = 0; // of an Operator
  };

  [[noreturn]] void Fail(const std::string &fault) const {
    throw EFilterError(rtl::Format("Filter expression \"%s\" is invalid: %s", {text_, fault}));
  }

  [[noreturn]] void FailAt(const std::string &fault, size_t offset) const {
    Fail(rtl::Format("%s at position %d", {fault, offset + 1}));
  }

  [[noreturn]] void FailExpected(const std::string &what) const {
    FailAt(what + " expected", token_.start);
  }

  void Advance() {
    // Every byte up to the space, tabs and line breaks included, is blank; bytes from 0x80 are
    // not, being read as unsigned.
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ')
      ++pos_;
    token_ = Token{};
    token_.start = pos_;
    if (pos_ == text_.size())
      return;
    const char c = text_[pos_];
    // A sign starts a number only when a digit follows it, as in "a = -5". A sign followed by a
    // blank is an unexpected character, since filters have no arithmetic.
    const bool signedNumber =
        (c == '-' || c == '+') && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]);
    if (c == '(' || c == ')') {
      token_.kind = c == '(' ? TokenKind::Open : TokenKind::Close;
      ++pos_;
    } else if (c == '\'') {
      ReadText();
    } else if (c == '[') {
      ReadBracketedName();
    } else if (IsDigit(c) || signedNumber) {
      ReadNumber();
    } else if (IsOperatorChar(c)) {
      ReadOperator();
    } else if (IsNameStart(c)) {
      ReadWord();
    } else {
      FailAt(rtl::Format("unexpected character \"%s\"", {std::string(1, c)}), pos_);
    }
  }

  void ReadText() {
    std::string value;
    // A doubled quote stands for one quote, so 'O''Neil' gives O'Neil. An unterminated text is
    // reported at its opening quote.
    for (size_t i = pos_ + 1; i < text_.size(); ++i) {
      if (text_[i] != '\'') {
        value += text_[i];
      } else if (i + 1 < text_.size() && text_[i + 1] == '\'') {
        value += '\'';
        ++i;
      } else {
        token_.kind = TokenKind::Literal;
        token_.literal = std::move(value);
        pos_ = i + 1;
        return;
      }
    }
    FailAt("unterminated text", pos_);
  }

  void ReadBracketedName() {
    // A bracketed name may hold blanks and any character except "]". It is never taken for a
    // keyword, so [and] names a field.
    const size_t close = text_.find(']', pos_ + 1);
    if (close == std::string_view::npos)
      FailAt("unterminated field name", pos_);
    if (close == pos_ + 1)
      FailAt("empty field name", pos_);
    token_.kind = TokenKind::Name;
    token_.name = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
  }

  void ReadNumber() {
    size_t i = pos_ + (IsDigit(text_[pos_]) ? 0 : 1);
    auto skipDigits = [&] {
      const size_t from = i;
      while (i < text_.size() && IsDigit(text_[i]))
        ++i;
      return i > from;
    };
    skipDigits();
    bool wellFormed = true, isFloat = false;
    // An exponent is read only after a fraction, and a point needs digits after it: "1.5e3" is a
    // float, while "1." and "1e5" fail.
    if (i < text_.size() && text_[i] == '.') {
      ++i;
      isFloat = true;
      wellFormed = skipDigits();
      if (wellFormed && i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
        ++i;
        if (i < text_.size() && (text_[i] == '+' || text_[i] == '-'))
          ++i;
        wellFormed = skipDigits();
      }
    }
    // A number runs into no letter, digit or point, so "1e5", "12ab" and "1.2.3" are faults and
    // not a number followed by something else.
    const size_t end = i;
    // Trailing name characters and points are taken into the spelling, so the error quotes all of
    // it, as in invalid number "12ab".
    while (i < text_.size() && (IsNameChar(text_[i]) || text_[i] == '.'))
      ++i;
    const std::string_view spelling = text_.substr(pos_, i - pos_);
    wellFormed = wellFormed && i == end;
    // A point decides the literal's type: "3" becomes an int64_t and "3.0" a double.
    if (isFloat) {
      double number = 0;
      wellFormed = wellFormed && ParseNumber(spelling, number);
      token_.literal = number;
    } else {
      int64_t number = 0;
      wellFormed = wellFormed && ParseNumber(spelling, number);
      token_.literal = number;
    }
    if (!wellFormed)
      FailAt(rtl::Format("invalid number \"%s\"", {spelling}), pos_);
    token_.kind = TokenKind::Literal;
    pos_ = i;
  }

  void ReadOperator() {
    // The longest run of operator characters must match an entry exactly, so "=<" and "=>" fail.
    static constexpr struct {
      std::string_view spelling;
      uint8_t holdsWhen;
    } operators[] = {
        {"=", kEqual},   {"<>", kLess | kGreater}, {"<", kLess},
        {">", kGreater}, {"<=", kLess | kEqual},   {">=", kGreater | kEqual},
    };
    size_t i = pos_;
    while (i < text_.size() && IsOperatorChar(text_[i]))
      ++i;
    const std::string_view spelling = text_.substr(pos_, i - pos_);
    for (const auto &o : operators) {
      if (spelling == o.spelling) {
        token_.kind = TokenKind::Operator;
        token_.holdsWhen = o.holdsWhen;
        pos_ = i;
        return;
      }
    }
    FailAt(rtl::Format("unknown operator \"%s\"", {spelling}), pos_);
  }

  // A keyword or a field name.
  void ReadWord() {
    // Keywords and true/false match in any case, so a field named like one of them must be written
    // in brackets.
    size_t i = pos_ + 1;
    while (i < text_.size() && IsNameChar(text_[i]))
      ++i;
    const std::string_view word = text_.substr(pos_, i - pos_);
    pos_ = i;
    static constexpr struct {
      std::string_view word;
      TokenKind kind;
    } keywords[] = {{"and", TokenKind::And}, {"or", TokenKind::Or}, {"not", TokenKind::Not}};
    for (const auto &k : keywords) {
      if (SameText(word, k.word)) {
        token_.kind = k.kind;
        return;
      }
    }
    if (SameText(word, "true") || SameText(word, "false")) {
      token_.kind = TokenKind::Literal;
      token_.literal.emplace<bool>(SameText(word, "true"));
      return;
    }
    token_.kind = TokenKind::Name;
    token_.name = word;
  }

  // "or" binds weakest and "not" strongest: "a = 1 or b = 2 and c = 3" parses as an or over a = 1
  // and an and of the other two.
  void ParseOr() { ParseChain(TokenKind::Or, NodeKind::Or, &Parser::ParseAnd); }
  void ParseAnd() { ParseChain(TokenKind::And, NodeKind::And, &Parser::ParseNot); }

  // operand { keyword operand }, as one node over all the operands.
  void ParseChain(TokenKind keyword, NodeKind kind, void (Parser::*parseOperand)()) {
    std::vector<Node> &nodes = target_.nodes_;
    const size_t first = nodes.size();
    (this->*parseOperand)();
    // A single operand gets no node of its own, so a lone comparison is the whole tree.
    if (token_.kind != keyword)
      return;
    do {
      Advance();
      (this->*parseOperand)();
    } while (token_.kind == keyword);
    // With "a = 1 and b = 2 and c = 3", the nodes [C0, C1, C2] become [And size 4, C0, C1, C2].
    // Shifting the nodes is harmless, because Compare nodes index comparisons_ and do not record
    // node positions.
    const auto size = static_cast<uint32_t>(nodes.size() - first + 1);
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(first), Node{kind, size, 0});
  }

  void ParseNot() {
    // Parentheses add no node: "(a = 1)" yields just its comparison node.
    if (token_.kind != TokenKind::Not && token_.kind != TokenKind::Open) {
      ParseComparison();
      return;
    }
    // Both "not" and an open parenthesis count one level, so the 101st level fails before the
    // recursion grows further.
    if (++depth_ > kMaxNesting)
      FailAt("expression nested too deeply", token_.start);
    std::vector<Node> &nodes = target_.nodes_;
    if (token_.kind == TokenKind::Not) {
      Advance();
      const size_t first = nodes.size();
      nodes.push_back(Node{NodeKind::Not, 0, 0});
      ParseNot();
      // The Not node's size is known only after its operand is parsed: "not not a = 1" gives [Not
      // size 3, Not size 2, C0].
      nodes[first].size = static_cast<uint32_t>(nodes.size() - first);
    } else {
      Advance();
      ParseOr();
      if (token_.kind != TokenKind::Close)
        FailExpected("\")\"");
      Advance();
    }
    --depth_;
  }

  // Exactly one operator is allowed; in "a = 1 = 2" the second "=" is left over and fails at the
  // end-of-expression check. Two literals or two fields may be compared.
  void ParseComparison() {
    Comparison comparison;
    comparison.left = ParseOperand();
    if (token_.kind != TokenKind::Operator)
      FailExpected("comparison operator");
    comparison.holdsWhen = token_.holdsWhen;
    Advance();
    comparison.right = ParseOperand();
    const auto index = static_cast<uint32_t>(target_.comparisons_.size());
    target_.nodes_.push_back(Node{NodeKind::Compare, 1, index});
    target_.comparisons_.push_back(std::move(comparison));
  }

  Operand ParseOperand() {
    Operand operand;
    if (token_.kind == TokenKind::Literal) {
      operand.literal = std::move(token_.literal);
    } else if (token_.kind == TokenKind::Name) {
      operand.field = fieldIndex_(token_.name);
      if (operand.field < 0)
        Fail(rtl::Format("unknown field \"%s\"", {token_.name}));
      // This ends as one past the highest field index read, so a filter reading field 4 needs rows
      // of at least 5 values.
      target_.fieldsNeeded_ =
          std::max(target_.fieldsNeeded_, static_cast<size_t>(operand.field) + 1);
    } else {
      FailExpected("operand");
    }
    Advance();
    return operand;
  }

  TFilterExpression &target_;
  std::string_view text_;
  const std::function<int(std::string_view)> &fieldIndex_;
  size_t pos_ = 0;
  Token token_;
  int depth_ = 0;
};

TFilterExpression::TFilterExpression(std::string_view text,
                                     const std::function<int(std::string_view)> &fieldIndex)
    : text_(text) {
  Parser(*this, fieldIndex).Run();
}

bool TFilterExpression::Matches(std::span<const Value> row) const {
  // A row shorter than the filter needs raises rtl::ERangeError instead of being indexed past its
  // end.
  if (row.size() < fieldsNeeded_)
    throw rtl::ERangeError(rtl::Format("Filter expression \"%s\" needs %d fields, the row has %d",
                                       {text_, fieldsNeeded_, row.size()}));
  return Evaluate(0, row);
}

bool TFilterExpression::Reads(int field) const {
  return std::any_of(comparisons_.begin(), comparisons_.end(), [field](const Comparison &c) {
    return c.left.field == field || c.right.field == field;
  });
}

bool TFilterExpression::Holds(const Comparison &comparison, std::span<const Value> row) const {
  const auto valueOf = [row](const Operand &o) -> const Value & {
    return o.field >= 0 ? row[static_cast<size_t>(o.field)] : o.literal;
  };
  const Value &left = valueOf(comparison.left);
  const Value &right = valueOf(comparison.right);
  // Any comparison with a null fails, "<>" included, so "not (a = 1)" is true for a row where a is
  // null.
  if (IsNull(left) || IsNull(right))
    return false;
  const int order = CompareValues(left, right, false);
  // The order picks one bit to test against holdsWhen: left 3 against right 5 gives kLess, which
  // "<=" holds, since its bits are kLess and kEqual.
  return (comparison.holdsWhen & (order < 0 ? kLess : order == 0 ? kEqual : kGreater)) != 0;
}

bool TFilterExpression::Evaluate(size_t node, std::span<const Value> row) const {
  // nodes_ is not empty here, since parsing fails on an empty expression, so node 0 is the root.
  const Node &n = nodes_[node];
  bool result = false;
  switch (n.kind) {
  case NodeKind::Compare:
    result = Holds(comparisons_[n.comparison], row);
    break;
  case NodeKind::Not:
    result = !Evaluate(node + 1, row);
    break;
  case NodeKind::And:
  case NodeKind::Or: {
    // The operand value that settles the whole: the first false one for "and", true for "or".
    const bool settles = n.kind == NodeKind::Or;
    result = !settles;
    // The loop steps from operand to operand by each subtree's size and stops at the first value
    // that settles the result. For [Or size 4, C0, C1, C2], a true C0 ends the loop before C1 is
    // tested.
    for (size_t i = node + 1; i < node + n.size && result != settles; i += nodes_[i].size)
      result = Evaluate(i, row);
    break;
  }
  }
  return result;
}

} // namespace memtable
