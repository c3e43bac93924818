// Filter expressions over rows with nulls: precedence, literals and the faults they report.
#include "platform/memtable/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/textcase.h"

namespace memtable {
namespace {

using Row = std::vector<Value>;
// A default Value stands for a null cell in every row below.
const Value null;

// A filter over a table with these fields, whose names the table matches without regard to case.
TFilterExpression Filter(std::string_view text, const std::vector<std::string_view> &fields) {
  // Maps a field name to its column index with SameText, so the first match wins. It answers -1
  // for a name it lacks, which the expression reports as an unknown field.
  return TFilterExpression(text, [&fields](std::string_view name) {
    for (size_t i = 0; i < fields.size(); ++i)
      if (SameText(name, fields[i]))
        return static_cast<int>(i);
    return -1;
  });
}

struct Case {
  const char *expression;
  bool expected;
};

// Each case against one row.
void ExpectOverRow(const std::vector<std::string_view> &fields, const Row &row,
                   std::initializer_list<Case> cases) {
  // Each case parses its expression afresh against the same fields and row.
  for (const auto &c : cases)
    EXPECT_EQ(Filter(c.expression, fields).Matches(row), c.expected) << c.expression;
}

// Five rows: two full ones, one all null, and two partly null. For "(psid<>3)", psid is 3, 4,
// null, 5, null. Only 4 and 5 differ from 3, and nulls fail, which gives 01010. For "lgValid=0",
// the values 0, 1, null, null, 0 give 10001.
TEST(FilterExpression, TableFiltersOverRowsWithNulls) {
  const std::vector<std::string_view> fields = {"psid",  "ps",         "idZakaz", "lgValid",
                                                "bUcet", "PrazdnyDen", "a",       "b"};
  // clang-format off
  const Row rows[] = {
      // psid ps    idZakaz lgValid bUcet PrazdnyDen a     b
      {3,     3,    false,  0,      1,    0,         "x",  2.5},
      {4,     2,    true,   1,      3,    1,         "y",  3.0},
      {null,  null, null,   null,   null, null,      null, null},
      {5,     1,    false,  null,   6,    null,      null, 7.0},
      {null,  4,    null,   0,      4,    0,         "x",  null},
  };
  // clang-format on
  const struct {
    const char *expression;
    const char *passing; // one letter a row: 1 passes, 0 does not
  } cases[] = {
      {"(psid<>3)", "01010"},
      {"(ps<>3) and (idZakaz<>true)", "00010"},
      {"lgValid=0", "10001"},
      {"(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)", "11010"},
      {"(bUcet=1) or (PrazdnyDen>0)", "11000"},
      {"not (a = 'x') and b >= 2.5", "01010"},
      {"psid = ps", "10000"},
  };
  // Matches is const, so one parsed filter serves every row of the case.
  for (const auto &c : cases) {
    const TFilterExpression filter = Filter(c.expression, fields);
    std::string passing;
    for (const Row &row : rows)
      passing += filter.Matches(row) ? '1' : '0';
    EXPECT_EQ(passing, c.passing) << c.expression;
  }
}

// and binds tighter than or, and not binds tighter than both. So "p=0 and q=0 or r=3" reads as
// (p=0 and q=0) or r=3 and is true. "not p=0 and q=0" reads as (not p=0) and q=0 and is false.
TEST(FilterExpression, PrecedenceAndParentheses) {
  // p=1, q=2 and r=3 hold; p=0, q=0 and r=0 do not.
  ExpectOverRow({"p", "q", "r"}, {1, 2, 3},
                {
                    {"p=0 and q=0 or r=3", true},
                    {"p=1 or q=0 and r=0", true},
                    {"not p=1 or q=2", true},
                    {"not p=0 and q=0", false},
                    {"not (p=1 or q=2)", false},
                    {"(p=1 or q=0) and r=0", false},
                    {"((p=1))", true},
                    {"not not p=1", true},
                    {"not (not (p=0))", false},
                    {"p=0 or q=0 or r=0 or p=1", true},
                    {"p=1 and q=2 and r=3 and p=0", false},
                    {"(p=1 or q=0) and (q=2 or r=0) and not (r<>3)", true},
                    {"(p=0 and q=2) or (q=2 and (r=0 or p=1))", true},
                });
}

// Keywords match in any case, and blanks include tabs and CR LF. Parentheses need no blanks around
// them. Bare names may hold underscores and digits and match fields ignoring case, and square
// brackets enclose a field name too.
TEST(FilterExpression, BlanksKeywordCaseAndNames) {
  ExpectOverRow({"p", "q", "Prazdny_Den2"}, {1, 2, 3},
                {
                    {"  p=1   AND\tq=2\r\n", true},
                    {"p=0 Or q=2", true},
                    {"NOT p=0", true},
                    {"p = 1 aNd not(q=0)", true},
                    {"(p=1)and(q=2)", true},
                    {"P=1", true},
                    {"[Prazdny_Den2]>2", true},
                    {"prazdny_den2 >= 3", true},
                });
}

// Every comparison with null is false, even n=n. not simply inverts that false, so "not n=1" and
// "not n<>1" both hold; no third, unknown value is kept.
TEST(FilterExpression, NullFailsEveryComparison) {
  // n is null; neither 0 nor an empty text nor false stands in for it.
  ExpectOverRow({"n", "i"}, {null, 0},
                {
                    {"n=1", false},
                    {"n<>1", false},
                    {"n<1", false},
                    {"n>=1", false},
                    {"n=0", false},
                    {"n=''", false},
                    {"n=false", false},
                    {"n=n", false},
                    {"i<>n", false},
                    {"not n=1", true},
                    {"not n<>1", true},
                    {"not (n=1 or n<>1)", true},
                    {"i=0 and not n>0", true},
                });
}

TEST(FilterExpression, BooleansAgainstTrueFalseAndNumbers) {
  const struct {
    const char *expression;
    bool whenTrue, whenFalse;
  } cases[] = {
      {"k=true", true, false},   {"k=TRUE", true, false},
      {"k<>false", true, false}, {"true=k", true, false},
      {"k=1", true, false},      {"k=0", false, true},
      {"k>0", true, false},      {"k<0.5", false, true},
      {"k<>true", false, true},  {"k=false or k=true", true, true},
  };
  for (const auto &c : cases) {
    const TFilterExpression filter = Filter(c.expression, {"k"});
    EXPECT_EQ(filter.Matches(Row{true}), c.whenTrue) << c.expression;
    EXPECT_EQ(filter.Matches(Row{false}), c.whenFalse) << c.expression;
  }
}

// Texts compare by bytes, and a doubled quote stands for one quote inside a text. Integers and
// decimals compare across types. big>9223372036854775806 passing shows the 64-bit values are
// compared exactly: as doubles, both round to 2^63 and would be equal.
TEST(FilterExpression, TextsAndNumbers) {
  ExpectOverRow({"t", "e", "u", "i", "f", "big"},
                {"it's", "", "žluť", -3, 2.0, int64_t{9223372036854775807}},
                {
                    {"t='it''s'", true},
                    {"t<>'it''s'", false},
                    {"t='IT''S'", false}, // texts compare by bytes
                    {"t>'it'", true},
                    {"t<'j'", true},
                    {"e=''", true},
                    {"u='žluť'", true},
                    {"t='x and (y'", false},
                    {"f=2", true},
                    {"f=2.0", true},
                    {"i=-3.0", true},
                    {"i>=-3", true},
                    {"i<-2.5", true},
                    {"i=+3", false},
                    {"f=+2", true},
                    {"f=0.2e1", true},
                    {"f<2.5E-1", false},
                    {"f>=-1.5e+2", true},
                    {"f>i", true},
                    {"big=9223372036854775807", true},
                    {"big>9223372036854775806", true},
                    // A text sorts after every number.
                    {"t=1", false},
                    {"t<>1", true},
                    {"t>1", true},
                    {"t<1", false},
                    {"1<t", true},
                    {"'2'=2", false},
                    {"u>true", true},
                });
}

// Positions count from 1, and one past the end means the text ran out: "(a<>3" has 5 characters
// and wants ")" at 6. An operator is read as a whole run, so "==" is unknown rather than "="
// twice. An exponent needs a fraction before it: 0.2e1 parses, 1e5 does not. null is no keyword,
// so it is looked up as a field.
TEST(FilterExpression, FaultsNameTheExpression) {
  const struct {
    const char *expression;
    const char *fault;
  } cases[] = {
      {"(a<>3", "\")\" expected at position 6"},
      {"((a=1) or (a=2)", "\")\" expected at position 16"},
      {"(a=1 b=2)", "\")\" expected at position 6"},
      {"a=1)", "end of expression expected at position 4"},
      {"a=1 b", "end of expression expected at position 5"},
      {"a=1 a=2", "end of expression expected at position 5"},
      {"a=1=2", "end of expression expected at position 4"},
      {"a=", "operand expected at position 3"},
      {"=1", "operand expected at position 1"},
      {"a=1 and", "operand expected at position 8"},
      {"a=1 or or a=2", "operand expected at position 8"},
      {"not", "operand expected at position 4"},
      {"()", "operand expected at position 2"},
      {"a=not", "operand expected at position 3"},
      {"a", "comparison operator expected at position 2"},
      {"a 1", "comparison operator expected at position 3"},
      {"(a) = 1", "comparison operator expected at position 3"},
      {"a==1", "unknown operator \"==\" at position 2"},
      {"a != 1", "unknown operator \"!=\" at position 3"},
      {"a=<1", "unknown operator \"=<\" at position 2"},
      {"x=1", "unknown field \"x\""},
      {"a=1 or [a b]=2", "unknown field \"a b\""},
      {"a=null", "unknown field \"null\""},
      {"[a=1", "unterminated field name at position 1"},
      {"[]=1", "empty field name at position 1"},
      {"a='x", "unterminated text at position 3"},
      {"a='it''s", "unterminated text at position 3"},
      {"a=1e5", "invalid number \"1e5\" at position 3"},
      {"a=1.", "invalid number \"1.\" at position 3"},
      {"a=1.2.3", "invalid number \"1.2.3\" at position 3"},
      {"a=1.5e", "invalid number \"1.5e\" at position 3"},
      {"a=1and a=2", "invalid number \"1and\" at position 3"},
      {"a=99999999999999999999", "invalid number \"99999999999999999999\" at position 3"},
      {"a=1.0e999", "invalid number \"1.0e999\" at position 3"},
      {"a=#", "unexpected character \"#\" at position 3"},
      {"a=- 1", "unexpected character \"-\" at position 3"},
      {"a=\"x\"", "unexpected character \"\"\" at position 3"},
      {"", "empty expression"},
      {" \t ", "empty expression"},
  };
  // Only EFilterError is caught, so a parse that succeeds, or any other exception, fails the case.
  for (const auto &c : cases) {
    try {
      Filter(c.expression, {"a"});
      ADD_FAILURE() << c.expression << " parsed";
    } catch (const EFilterError &e) {
      EXPECT_EQ(e.Message(),
                std::string("Filter expression \"") + c.expression + "\" is invalid: " + c.fault);
    }
  }
}

// 100 levels of parentheses parse, but 101 raise EFilterError, and so do 100000.
TEST(FilterExpression, NestingIsBounded) {
  const auto nested = [](int depth) {
    return std::string(depth, '(') + "a=1" + std::string(depth, ')');
  };
  EXPECT_TRUE(Filter(nested(100), {"a"}).Matches(Row{1}));
  EXPECT_THROW(Filter(nested(101), {"a"}), EFilterError);
  EXPECT_THROW(Filter(nested(100000), {"a"}), EFilterError);
}

// 100001 comparisons joined by or do not count against the nesting bound. The last value passes
// and an absent one does not.
TEST(FilterExpression, LongChainsNeedNoNesting) {
  std::string text = "a=0";
  for (int i = 1; i <= 100000; ++i)
    text += " or a=" + std::to_string(i);
  const TFilterExpression filter = Filter(text, {"a"});
  EXPECT_TRUE(filter.Matches(Row{100000}));
  EXPECT_FALSE(filter.Matches(Row{-1}));
}

// Text() gives the expression with its blanks. b is column 1, so the filter needs 2 fields, and a
// one-field row raises ERangeError naming both counts. A null in a field the expression does not
// read does no harm.
TEST(FilterExpression, KeepsItsTextAndRefusesShortRows) {
  const TFilterExpression filter = Filter(" b = 1 ", {"a", "b"});
  EXPECT_EQ(filter.Text(), " b = 1 ");
  EXPECT_TRUE(filter.Matches(Row{null, 1}));
  try {
    filter.Matches(Row{1});
    ADD_FAILURE() << "a short row passed";
  } catch (const rtl::ERangeError &e) {
    EXPECT_EQ(e.Message(), "Filter expression \" b = 1 \" needs 2 fields, the row has 1");
  }
}

} // namespace
} // namespace memtable
