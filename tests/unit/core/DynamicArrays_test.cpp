// Tests of the growable arrays and the linear-search maps: the growth steps, bytes moved by
// insertions, deletions and block moves (also when the source lies in the array itself), the
// range errors and their texts, the sorts and the binary search, the stream form, first-match
// lookups in insertion order, and the ownership of the inner maps of the two-level map.
#include "core/DynamicArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace core {
namespace {

using namespace std::string_literals;

// Appends through AddValue one value at a time, so the capacity grows by the same steps as under
// single additions.
void Fill(THArrayInteger &a, const std::vector<int32_t> &values) {
  for (int32_t v : values)
    a.AddValue(v);
}

// Copies the items out by index from 0 to Count() - 1, so that a whole array can be compared with
// EXPECT_EQ.
std::vector<int32_t> Values(const THArrayInteger &a) {
  std::vector<int32_t> values;
  for (int i = 0; i < a.Count(); ++i)
    values.push_back(a.GetValue(i));
  return values;
}

// The keys in their stored order, read from the map's key array.
std::vector<int> Keys(const THash &h) { return Values(h.AIndexes()); }

// Arrays of 3-byte items, each spelled by one letter written three times ("a" is "aaa", "\0" a
// zero item), so that a byte moved to the wrong place shows as a broken item.
constexpr int Width = 3;

// Writes each letter Width times, so "ab" becomes "aaabbb".
std::string Items(const std::string &letters) {
  std::string bytes;
  for (char c : letters)
    bytes.append(Width, c);
  return bytes;
}

// The item size is set before any item is added, because changing it drops the items already held.
// Each Add reads Width bytes from the temporary string, which lives until the end of that
// statement.
void Spell(THarray &a, const std::string &letters) {
  a.SetItemSize(Width);
  for (char c : letters)
    a.Add(Items(std::string(1, c)).data());
}

// Reads Count() * ItemSize() bytes from the storage. It gives an empty string when the array has
// no storage at all, for example after ClearMem or before the first addition.
std::string Bytes(const THarray &a) {
  const auto *p = static_cast<const char *>(a.Memory());
  return p == nullptr ? std::string() : std::string(p, a.Count() * a.ItemSize());
}

// ---- Growth ----------------------------------------------------------------------------------

TEST(GrowableArray, GrowsByStepsLeavingOneSpareItem) {
  // (count, capacity) whenever the capacity changes under single additions.
  const std::vector<std::pair<int, int>> expected = {
      {0, 0}, {1, 4}, {4, 8}, {8, 12}, {12, 28}, {28, 44}, {44, 60}, {60, 76}, {76, 95}, {95, 118}};
  // The step is 4 while the capacity is below 12 and 16 from 12 up to 60. From 76 it is a quarter
  // of the capacity: 76 + 19 = 95 and 95 + 23 = 118. The capacity rises when the count reaches it,
  // so that one item stays spare: the 4th item already raises the capacity from 4 to 8.
  THArrayInteger a;
  // The first entry checks that a new array holds no storage.
  std::vector<std::pair<int, int>> seen = {{a.Count(), a.Capacity()}};
  // The 95th addition reaches the capacity 95 and so records the last step, to 118.
  for (int i = 0; i < 95; ++i) {
    a.AddValue(i);
    if (a.Capacity() != seen.back().second)
      seen.emplace_back(a.Count(), a.Capacity());
  }
  EXPECT_EQ(seen, expected);
}

// GrowTo takes the step for the current capacity unless the count needs more. From 12 to 20 gives
// 28 (12 + 16). From 12 to 40 gives 40, because the step falls short. From 100 to 101 gives 125
// (100 + 25). A count at or below the capacity leaves the capacity as it is.
TEST(GrowableArray, GrowToTakesAStepOrWhatIsNeeded) {
  const struct {
    int capacity, count, expected;
  } cases[] = {
      {0, 3, 4},    {0, 10, 10},     {8, 9, 12},   {12, 20, 28},
      {12, 40, 40}, {100, 101, 125}, {16, 16, 16}, {16, 5, 16},
  };
  for (const auto &c : cases) {
    THArrayInteger a;
    a.SetCapacity(c.capacity);
    a.GrowTo(c.count);
    EXPECT_EQ(a.Capacity(), c.expected) << c.capacity << " to " << c.count;
  }
}

TEST(GrowableArray, CapacityIsReleasedOnlyWhenAsked) {
  THArrayInteger a;
  Fill(a, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  // Ten single additions pass the step at the count 8, which leaves the capacity 12.
  EXPECT_EQ(a.Capacity(), 12);

  Fill(a, {1, 2, 3, 4, 5});
  a.Delete(0);
  EXPECT_EQ(a.Capacity(), 12);
  // A capacity below the count cuts the items: of 2, 3, 4 and 5 only the first two remain.
  a.SetCapacity(2);
  EXPECT_EQ(Values(a), (std::vector<int32_t>{2, 3}));
  a.AddValue(4);
  // Hold trims the capacity to exactly the count, here 3, without the spare item.
  a.Hold();
  EXPECT_EQ(a.Capacity(), 3);
  EXPECT_EQ(Values(a), (std::vector<int32_t>{2, 3, 4}));

  a.ClearMem();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Memory(), nullptr);
}

TEST(GrowableArray, ItemSizeChangeDropsTheItems) {
  THArrayInteger a;
  Fill(a, {1, 2});
  // The new size takes effect and the storage is dropped. A size of 0 is ignored, as the next
  // check shows.
  a.SetItemSize(6);
  EXPECT_EQ(a.ItemSize(), 6);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  a.SetItemSize(0);
  EXPECT_EQ(a.ItemSize(), 6);
}

// ---- Moving bytes ----------------------------------------------------------------------------

TEST(GrowableArray, EditsMoveWholeItems) {
  // MoveData(from, count, offset) shifts count items starting at from by offset places, and the
  // items in between close up. For example, (0, 2, 3) on "abcde" moves "ab" behind "cde".
  // Insertions from the array's own addresses expect the item as it was before the shift:
  // inserting item 3 at 1 gives "adbcde". The same holds when the insertion grows the capacity
  // from 4 to 8, as in the "abc" case.
  const struct {
    const char *name;
    std::string start;
    std::function<void(THarray &)> edit;
    std::string expected;
  } cases[] = {
      {"insert first", "abcde", [](THarray &a) { a.Insert(0, "xxx"); }, "xabcde"},
      {"insert inside", "abcde", [](THarray &a) { a.Insert(2, "xxx"); }, "abxcde"},
      {"insert at the end", "abcde", [](THarray &a) { a.Insert(5, "xxx"); }, "abcdex"},
      {"insert null", "abcde", [](THarray &a) { a.Insert(1, nullptr); }, "a\0bcde"s},
      {"insert an own later item", "abcde", [](THarray &a) { a.Insert(1, a.GetAddr(3)); },
       "adbcde"},
      {"insert an own item while growing", "abc", [](THarray &a) { a.Insert(0, a.GetAddr(2)); },
       "cabc"},
      {"insert many", "abcde", [](THarray &a) { a.InsertMany(2, "xxxyyy", 2); }, "abxycde"},
      {"insert many own items", "abcde", [](THarray &a) { a.InsertMany(1, a.GetAddr(2), 3); },
       "acdebcde"},
      {"add many", "ab", [](THarray &a) { a.AddMany("xxxyyy", 2); }, "abxy"},
      {"add zero items", "ab", [](THarray &a) { a.AddFillValues(2); }, "ab\0\0"s},
      {"delete first", "abcde", [](THarray &a) { a.Delete(0); }, "bcde"},
      {"delete inside", "abcde", [](THarray &a) { a.Delete(2); }, "abde"},
      {"delete last", "abcde", [](THarray &a) { a.Delete(4); }, "abcd"},
      {"update", "abcde", [](THarray &a) { a.Update(1, "xxx"); }, "axcde"},
      {"update null", "abcde", [](THarray &a) { a.Update(4, nullptr); }, "abcd\0"s},
      {"update many", "abcde", [](THarray &a) { a.UpdateMany(3, "xxxyyy", 2); }, "abcxy"},
      {"zero", "ab", [](THarray &a) { a.Zero(); }, "\0\0"s},
      {"swap", "abcde", [](THarray &a) { a.Swap(0, 4); }, "ebcda"},
      {"move a block up", "abcde", [](THarray &a) { a.MoveData(0, 2, 3); }, "cdeab"},
      {"move a block down", "abcde", [](THarray &a) { a.MoveData(3, 2, -3); }, "deabc"},
      {"move one item up", "abcde", [](THarray &a) { a.MoveData(1, 1, 2); }, "acdbe"},
      {"move one item down", "abcde", [](THarray &a) { a.MoveData(4, 1, -1); }, "abced"},
      {"move nothing", "abcde", [](THarray &a) { a.MoveData(1, 0, 3); }, "abcde"},
  };
  // Each case starts from a fresh array, so no edit carries over into the next case.
  for (const auto &c : cases) {
    THarray a;
    Spell(a, c.start);
    c.edit(a);
    EXPECT_EQ(Bytes(a), Items(c.expected)) << c.name;
  }
}

TEST(GrowableArray, GetCopiesOneItemOut) {
  THarray a;
  Spell(a, "abc");
  // Get overwrites only the first Width bytes, so the fourth byte keeps the terminator that
  // EXPECT_STREQ needs.
  char item[Width + 1] = "...";
  a.Get(1, item);
  EXPECT_STREQ(item, "bbb");
}

// The message names the first index that falls outside. For a block this is the start plus the
// count, plus the offset for a move: UpdateMany(3, ..., 3) reports 6, and MoveData(2, -1, 0)
// reports 1. Inserting at Count() is allowed, so only 6 fails.
TEST(GrowableArray, IndexesOutsideTheItemsAreRangeErrors) {
  const struct {
    const char *name;
    std::function<void(THArrayInteger &)> action;
    int index;
  } cases[] = {
      {"delete past the end", [](THArrayInteger &a) { a.Delete(5); }, 5},
      {"delete before the start", [](THArrayInteger &a) { a.Delete(-1); }, -1},
      {"get", [](THArrayInteger &a) { a.GetValue(5); }, 5},
      {"get address", [](THArrayInteger &a) { a.GetAddr(-1); }, -1},
      {"update", [](THArrayInteger &a) { a.SetValue(5, 0); }, 5},
      {"insert past the end", [](THArrayInteger &a) { a.InsertValue(6, 0); }, 6},
      {"insert before the start", [](THArrayInteger &a) { a.InsertValue(-1, 0); }, -1},
      {"insert many past the end", [](THArrayInteger &a) { a.InsertMany(6, "", 0); }, 6},
      {"update many past the end", [](THArrayInteger &a) { a.UpdateMany(3, "12345678", 3); }, 6},
      {"update many before the start", [](THArrayInteger &a) { a.UpdateMany(-1, "12345678", 2); },
       -1},
      {"search from past the end", [](THArrayInteger &a) { a.IndexOfFrom(10, 6); }, 6},
      {"search from before the start", [](THArrayInteger &a) { a.IndexOfFrom(10, -1); }, -1},
      {"swap second", [](THArrayInteger &a) { a.Swap(1, 5); }, 5},
      {"swap first", [](THArrayInteger &a) { a.Swap(-2, 1); }, -2},
      {"move from past the end", [](THArrayInteger &a) { a.MoveData(5, 0, 0); }, 5},
      {"move before the start", [](THArrayInteger &a) { a.MoveData(1, 1, -2); }, -1},
      {"move a block past the end", [](THArrayInteger &a) { a.MoveData(3, 3, -1); }, 6},
      {"move a block over the end", [](THArrayInteger &a) { a.MoveData(3, 2, 1); }, 6},
      {"move a negative count", [](THArrayInteger &a) { a.MoveData(2, -1, 0); }, 1},
  };
  const std::vector<int32_t> values = {10, 20, 30, 40, 50};
  for (const auto &c : cases) {
    THArrayInteger a;
    Fill(a, values);
    try {
      c.action(a);
      // ADD_FAILURE lets the loop go on to the remaining cases.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const rtl::ERangeError &e) {
      EXPECT_EQ(e.Message(), "Element with index " + std::to_string(c.index) + " not found !")
          << c.name;
    }
    // A failing call must leave all five items unchanged.
    EXPECT_EQ(Values(a), values) << c.name;
  }
}

// ---- Searching -------------------------------------------------------------------------------

TEST(THArrayInteger, IndexOfFindsTheFirstEqualItemFromStart) {
  const struct {
    int32_t value;
    int start, expected;
  } cases[] = {
      {7, 0, 0}, {7, 1, 2}, {7, 3, -1}, {9, 0, 3}, {9, 3, 3}, {5, 0, -1}, {7, 4, -1},
  };
  THArrayInteger a;
  Fill(a, {7, 3, 7, 9});
  // The items are 7, 3, 7 and 9. A search from 1 skips the first 7 and finds index 2. A start
  // equal to Count(), here 4, gives -1 and not a range error.
  for (const auto &c : cases)
    EXPECT_EQ(a.IndexOfFrom(c.value, c.start), c.expected) << c.value << " from " << c.start;

  THArrayInteger empty;
  EXPECT_EQ(empty.IndexOf(7), -1);
}

TEST(THArrayPointer, ComparesWholePointers) {
  int slots[2];
  THArrayPointer a;
  // Items are exactly one pointer wide.
  EXPECT_EQ(a.ItemSize(), static_cast<int>(sizeof(void *)));
  a.AddValue(&slots[0]);
  a.AddValue(&slots[1]);
  a.AddValue(nullptr);
  EXPECT_EQ(a.IndexOf(&slots[1]), 1);
  EXPECT_EQ(a.IndexOf(nullptr), 2);
  EXPECT_EQ(a.GetValue(0), &slots[0]);
  // The check runs only where pointers are wider than 4 bytes. p and q share their low 32 bits, so
  // a search must return -1 for p to show that all the bytes are compared.
  if constexpr (sizeof(void *) > 4) {
    // Two pointers alike in their low 32 bits.
    const auto high = static_cast<uintptr_t>(1) << 32;
    void *p = reinterpret_cast<void *>(high + 16);
    void *q = reinterpret_cast<void *>(2 * high + 16);
    a.SetValue(2, q);
    EXPECT_EQ(a.IndexOf(p), -1);
    EXPECT_EQ(a.IndexOf(q), 2);
  }
}

// The cast holds because the sorts in these tests are only given THArrayInteger arrays.
int Ascending(const THarray &arr, int i, int j) {
  const auto &a = static_cast<const THArrayInteger &>(arr);
  return a.GetValue(i) < a.GetValue(j) ? -1 : a.GetValue(i) > a.GetValue(j) ? 1 : 0;
}

// Starting from sorted order, next_permutation visits each distinct arrangement once, 6! / 2! =
// 360 in all, duplicate 2 included. With the same comparator, QuickSort must give ascending order
// and Sort descending order.
TEST(GrowableArray, SortsEveryArrangement) {
  std::vector<int32_t> items = {1, 2, 2, 3, 4, 5};
  const std::vector<int32_t> ascending = items;
  const std::vector<int32_t> descending(items.rbegin(), items.rend());
  do {
    THArrayInteger quick, selection;
    Fill(quick, items);
    Fill(selection, items);
    quick.QuickSort(Ascending);
    selection.Sort(Ascending);
    EXPECT_EQ(Values(quick), ascending) << ::testing::PrintToString(items);
    EXPECT_EQ(Values(selection), descending) << ::testing::PrintToString(items);
  } while (std::next_permutation(items.begin(), items.end()));
}

TEST(GrowableArray, QuickSortExchangesThroughTheSwapProc) {
  THArrayInteger a;
  Fill(a, {3, 1, 4, 2});
  std::string labels = "cadb"; // kept in step with the items by the swap proc
  // The proc makes the item exchange itself. The sorted values and the labels together show that
  // QuickSort moves the items only through this proc.
  a.QuickSort(Ascending, [&labels](THarray &arr, int i, int j) {
    arr.Swap(i, j);
    std::swap(labels[i], labels[j]);
  });
  EXPECT_EQ(Values(a), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(labels, "abcd");
}

TEST(GrowableArray, SortsWithoutAComparatorLeaveTheItems) {
  THArrayInteger a;
  Fill(a, {3, 1, 2});
  // A null comparator is no error, and neither sort moves anything.
  a.Sort(nullptr);
  a.QuickSort(nullptr);
  EXPECT_EQ(Values(a), (std::vector<int32_t>{3, 1, 2}));
}

// Compares item i with the int32_t value that FindData points to.
int ItemVersusData(const THarray &arr, int i, const void *FindData) {
  const int32_t item = static_cast<const THArrayInteger &>(arr).GetValue(i);
  const int32_t data = *static_cast<const int32_t *>(FindData);
  return item < data ? -1 : item > data ? 1 : 0;
}

// Over 10 to 50, a value between two items gives the lower one (25 gives 1), and a value below the
// first gives 0. A value above the last gives -1. An empty array or a null comparator also gives
// -1.
TEST(GrowableArray, QuickFindStopsWhereTheSearchEnds) {
  const struct {
    std::vector<int32_t> items;
    int32_t data;
    int expected;
  } cases[] = {
      {{10, 20, 30, 40, 50}, 5, 0},
      {{10, 20, 30, 40, 50}, 10, 0},
      {{10, 20, 30, 40, 50}, 20, 1},
      {{10, 20, 30, 40, 50}, 25, 1},
      {{10, 20, 30, 40, 50}, 30, 2},
      {{10, 20, 30, 40, 50}, 35, 2},
      {{10, 20, 30, 40, 50}, 40, 3},
      {{10, 20, 30, 40, 50}, 45, 3},
      {{10, 20, 30, 40, 50}, 50, 3}, // the last item is never looked at as m
      {{10, 20, 30, 40, 50}, 55, -1},
      {{10, 20}, 20, 0},
      {{10}, 5, 0},
      {{10}, 15, -1},
      {{}, 10, -1},
  };
  for (const auto &c : cases) {
    THArrayInteger a;
    Fill(a, c.items);
    EXPECT_EQ(a.QuickFind(ItemVersusData, &c.data), c.expected)
        << c.data << " in " << ::testing::PrintToString(c.items);
  }
  THArrayInteger a;
  Fill(a, {10});
  const int32_t ten = 10;
  EXPECT_EQ(a.QuickFind(nullptr, &ten), -1);
}

// ---- Stream form -----------------------------------------------------------------------------

TEST(GrowableArray, StreamFormIsCountThenRawItems) {
  THArrayInteger saved;
  Fill(saved, {1, 0x01020304, -1});
  std::stringstream s;
  saved.SaveToStream(s);
  const std::string bytes = s.str();
  // The stream holds 4 bytes of count followed by three items of 4 bytes each.
  ASSERT_EQ(bytes.size(), 4u + 3 * 4);
  // The count 3 is written low byte first.
  EXPECT_EQ(bytes.substr(0, 4), "\x03\0\0\0"s);
  EXPECT_EQ(std::memcmp(bytes.data() + 4, saved.Memory(), 12), 0);

  THArrayInteger loaded;
  loaded.AddValue(7);
  // Nothing has been read from s yet, so loading starts at the count. The loaded items are
  // appended after the existing 7.
  loaded.LoadFromStream(s);
  EXPECT_EQ(Values(loaded), (std::vector<int32_t>{7, 1, 0x01020304, -1}));
}

TEST(GrowableArray, FailedReadsLeaveTheArray) {
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"short count", "\x01\0\0"s},
      {"short items", "\x02\0\0\0\x05\0\0\0"s},
      {"count beyond any array", "\xff\xff\xff\xff"s},
  };
  // Each case either ends before its data is complete or gives a count that no array can hold.
  for (const auto &c : cases) {
    THArrayInteger a;
    a.AddValue(7);
    std::istringstream s(c.bytes);
    try {
      a.LoadFromStream(s);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const rtl::Exception &e) {
      EXPECT_EQ(e.Message(), "Stream read error") << c.name;
    }
    EXPECT_EQ(Values(a), (std::vector<int32_t>{7})) << c.name;
    // The capacity 4 is the one left by the single AddValue, so a failed read reserves nothing and
    // adds no items.
    EXPECT_EQ(a.Capacity(), 4) << c.name;
  }
}

// ---- Integer helpers -------------------------------------------------------------------------

TEST(THArrayInteger, TextAndMaximum) {
  // The text puts a space before and after each number, so an empty array gives a single space. An
  // empty array also gives -1 as its maximum.
  const struct {
    std::vector<int32_t> values;
    std::string text;
    int32_t max;
  } cases[] = {
      {{}, " ", -1},
      {{5}, " 5 ", 5},
      {{-5, -7}, " -5 -7 ", -5},
      {{3, 9, 2}, " 3 9 2 ", 9},
  };
  for (const auto &c : cases) {
    THArrayInteger a;
    Fill(a, c.values);
    EXPECT_EQ(a.GetAsString(), c.text);
    EXPECT_EQ(a.CalcMax(), c.max) << c.text;
  }
}

TEST(THArrayInteger, PushAndPop) {
  THArrayInteger a;
  a.Push(1);
  a.Push(2);
  EXPECT_EQ(a.Pop(), 2);
  EXPECT_EQ(a.Pop(), 1);
  EXPECT_EQ(a.Count(), 0);
  try {
    a.Pop();
    FAIL();
  } catch (const rtl::ERangeError &e) {
    // Pop on an empty array reports the index Count() - 1, which is -1.
    EXPECT_EQ(e.Message(), "Element with index -1 not found !");
  }
}

// Adjacent delimiters yield no empty numbers, and "$10" reads as hexadecimal, giving 16. The
// numbers are appended after the 7 that is already there.
TEST(THArrayInteger, AddFromStringAppendsTheNumbers) {
  const struct {
    const char *text, *delimiters;
    std::vector<int32_t> expected;
  } cases[] = {
      {"1,2,,3", ",", {7, 1, 2, 3}},
      {",,4;;5;", ",;", {7, 4, 5}},
      {"-6 $10", " ", {7, -6, 16}},
      {"", ",", {7}},
      {",,,", ",", {7}},
  };
  for (const auto &c : cases) {
    THArrayInteger a;
    a.AddValue(7);
    a.AddFromString(c.text, c.delimiters);
    EXPECT_EQ(Values(a), c.expected) << c.text;
  }
}

TEST(THArrayInteger, AddFromStringRejectsATokenThatIsNoNumber) {
  THArrayInteger a;
  a.AddValue(7);
  try {
    a.AddFromString("1,x,3", ",");
    FAIL();
  } catch (const rtl::EConvertError &e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
  }
  // The 1 before the bad token is not kept either, so a failed conversion adds nothing.
  EXPECT_EQ(Values(a), (std::vector<int32_t>{7}));
}

// Without single, a run of delimiters splits like one delimiter. With single, "a,,b" keeps the
// empty token between the two commas and "a,," ends in one empty token, but leading delimiters add
// none. An empty delimiter set gives the whole text as one token.
TEST(HGetToken, SplitsAtDelimiters) {
  const struct {
    const char *text, *delimiters;
    bool single;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", ",", false, {}},
      {",,,", ",", true, {}},
      {"a,b", ",", false, {"a", "b"}},
      {"a,,b", ",", false, {"a", "b"}},
      {"a,,b", ",", true, {"a", "", "b"}},
      {",,a,b,", ",", true, {"a", "b"}},
      {"a,,", ",", true, {"a", ""}},
      {" ab ; c;;d ", " ;", false, {"ab", "c", "d"}},
      {"abc", "", false, {"abc"}},
  };
  for (const auto &c : cases) {
    const int n = static_cast<int>(c.tokens.size());
    EXPECT_EQ(HGetTokenCount(c.text, c.delimiters, c.single), n) << c.text;
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(HGetToken(c.text, c.delimiters, c.single, i), c.tokens[i]) << c.text << " " << i;
    // Indexes outside the tokens, here n and -1, give an empty string rather than an error.
    EXPECT_EQ(HGetToken(c.text, c.delimiters, c.single, n), "") << c.text;
    EXPECT_EQ(HGetToken(c.text, c.delimiters, c.single, -1), "") << c.text;
  }
}

// ---- Maps ------------------------------------------------------------------------------------

int Slots[8];

// These kinds give each typed test a distinct value for n and the value that GetValue returns for
// a missing key.
struct IntegerMap {
  using Map = THashInteger;
  static int32_t Value(int n) { return 10 * n + 1; }
  static int32_t Absent() { return 0; }
};

struct PointerMap {
  using Map = THashPointer;
  // Elements of Slots give distinct addresses that stay valid for the whole run.
  static void *Value(int n) { return &Slots[n]; }
  static void *Absent() { return nullptr; }
};

struct StringMap {
  using Map = THashString;
  // The values hold non-ASCII text, so every byte of a string must carry over.
  static std::string Value(int n) { return "Dvořák " + std::to_string(n); }
  static std::string Absent() { return ""; }
};

// Each typed test gets a fresh map filled by SetUp.
template <class Kind> class HashMap : public ::testing::Test {
protected:
  // Keys 5, 3 and 9 with the values 0, 1 and 2.
  void SetUp() override {
    map.SetValue(5, Kind::Value(0));
    map.SetValue(3, Kind::Value(1));
    map.SetValue(9, Kind::Value(2));
  }
  typename Kind::Map map;
};

using MapKinds = ::testing::Types<IntegerMap, PointerMap, StringMap>;
// Runs every HashMap test once for each of the three kinds.
TYPED_TEST_SUITE(HashMap, MapKinds);

TYPED_TEST(HashMap, AnAbsentKeyGivesTheEmptyValue) {
  EXPECT_EQ(this->map.GetValue(4), TypeParam::Absent());
  EXPECT_FALSE(this->map.IfExist(4));
  typename TypeParam::Map empty;
  EXPECT_EQ(empty.GetValue(5), TypeParam::Absent());
  EXPECT_EQ(empty.Count(), 0);
}

TYPED_TEST(HashMap, KeysKeepTheOrderTheyWereFirstSetIn) {
  // Setting a key that already exists replaces its value and keeps its place among the keys.
  this->map.SetValue(3, TypeParam::Value(7));
  EXPECT_EQ(Keys(this->map), (std::vector<int>{5, 3, 9}));
  EXPECT_EQ(this->map.GetValue(3), TypeParam::Value(7));
  EXPECT_EQ(this->map.GetValue(5), TypeParam::Value(0));
  EXPECT_EQ(this->map.GetKey(2), 9);
  EXPECT_TRUE(this->map.IfExist(9));
}

TYPED_TEST(HashMap, DeleteShiftsTheLaterEntriesDown) {
  this->map.Delete(5);
  // Deleting the absent key 42 is ignored.
  this->map.Delete(42);
  EXPECT_EQ(Keys(this->map), (std::vector<int>{3, 9}));
  EXPECT_EQ(this->map.GetValue(3), TypeParam::Value(1));
  EXPECT_EQ(this->map.GetValue(9), TypeParam::Value(2));
  EXPECT_EQ(this->map.GetValue(5), TypeParam::Absent());
  // A key set again after its deletion goes to the end.
  this->map.SetValue(5, TypeParam::Value(3));
  EXPECT_EQ(Keys(this->map), (std::vector<int>{3, 9, 5}));
}

TYPED_TEST(HashMap, ClearKeepsTheMemoryAndClearMemFreesIt) {
  this->map.Clear();
  EXPECT_EQ(this->map.Count(), 0);
  EXPECT_EQ(this->map.GetValue(5), TypeParam::Absent());
  // The three keys fit in a key capacity of 4, and Clear keeps it.
  EXPECT_EQ(this->map.AIndexes().Capacity(), 4);
  this->map.SetValue(9, TypeParam::Value(4));
  EXPECT_EQ(this->map.GetValue(9), TypeParam::Value(4));
  this->map.ClearMem();
  EXPECT_EQ(this->map.Count(), 0);
  EXPECT_EQ(this->map.AIndexes().Capacity(), 0);
}

TYPED_TEST(HashMap, GetKeyOutsideTheEntriesIsARangeError) {
  try {
    this->map.GetKey(3);
    FAIL();
  } catch (const rtl::ERangeError &e) {
    EXPECT_EQ(e.Message(), "Element with index 3 not found !");
  }
}

// When empty values are not allowed, setting "" deletes the key, and later keys move down. Setting
// "" on an absent key adds nothing. When they are allowed, "" is stored like any other value.
TEST(THashString, EmptyTextMeansNoValueWhenNotAllowed) {
  using Entries = std::vector<std::pair<int, std::string>>;
  const struct {
    bool allow;
    Entries sets, expected;
  } cases[] = {
      {false, {{1, "a"}, {1, ""}}, {}},
      {false, {{1, ""}}, {}},
      {false, {{1, "a"}, {2, "b"}, {1, ""}, {3, "c"}}, {{2, "b"}, {3, "c"}}},
      {true, {{1, "a"}, {1, ""}}, {{1, ""}}},
      {true, {{1, ""}, {2, "b"}}, {{1, ""}, {2, "b"}}},
  };
  for (const auto &c : cases) {
    THashString h;
    h.SetAllowEmptyStr(c.allow);
    for (const auto &[key, value] : c.sets)
      h.SetValue(key, value);
    Entries entries;
    for (int key : Keys(h))
      entries.emplace_back(key, h.GetValue(key));
    EXPECT_EQ(entries, c.expected) << c.allow << " " << ::testing::PrintToString(c.sets);
  }
}

TEST(THashInteger, ReadOnlyMapWorksOnTheArraysItWasGiven) {
  THArrayInteger keys, values;
  Fill(keys, {1, 2, 1});
  Fill(values, {10, 20, 30});
  {
    // The map works on the two arrays in place. The first of the equal keys 1 answers, so the
    // value 99 overwrites 10. Delete(2) removes index 1 from both arrays.
    auto h = THashInteger::CreateFromHArrays(keys, values);
    EXPECT_EQ(h->GetValue(1), 10); // the first equal key wins
    h->SetValue(1, 99);
    try {
      h->SetValue(7, 5);
      FAIL();
    } catch (const rtl::ERangeError &e) {
      // A key that is not already in the arrays cannot be added to a read-only map.
      EXPECT_EQ(e.Message(), "Element with index7 not found in Read-only hash !");
    }
    h->Delete(2);
  }
  // The arrays outlive the map and carry its changes.
  EXPECT_EQ(Values(keys), (std::vector<int32_t>{1, 1}));
  // The map is gone after its block, but the arrays remain and keep its changes.
  EXPECT_EQ(Values(values), (std::vector<int32_t>{99, 30}));
}

TEST(THashPointer, ReadOnlyMapRefusesNewKeys) {
  THArrayInteger keys;
  THArrayPointer values;
  keys.AddValue(4);
  values.AddValue(&Slots[4]);
  auto h = THashPointer::CreateFromHArrays(keys, values);
  EXPECT_EQ(h->GetValue(4), &Slots[4]);
  // The refused key leaves both arrays at one item.
  EXPECT_THROW(h->SetValue(5, &Slots[5]), rtl::ERangeError);
  EXPECT_EQ(keys.Count(), 1);
  EXPECT_EQ(values.Count(), 1);
}

// ---- Two-level map ---------------------------------------------------------------------------

// Terminals 10, 20 and 30 with their probes.
class THash2IntegerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The main keys keep the order in which they were first set. Setting 10/1 again overwrites 1
    // with 5.
    map.SetValue(10, 1, 1);
    map.SetValue(20, 1, 2);
    map.SetValue(20, 2, 3);
    map.SetValue(30, 1, 4);
    map.SetValue(10, 1, 5);
  }
  THash2Integer map;
};

TEST_F(THash2IntegerTest, GetsWhatWasSetAndZeroForAbsentKeys) {
  const struct {
    int main, key, expected;
  } cases[] = {
      {10, 1, 5}, {20, 1, 2}, {20, 2, 3}, {30, 1, 4}, {10, 2, 0}, {40, 1, 0},
  };
  // A missing inner key or a missing main key gives 0.
  for (const auto &c : cases)
    EXPECT_EQ(map.GetValue(c.main, c.key), c.expected) << c.main << "/" << c.key;
  EXPECT_EQ(Values(map.MainIndexes()), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(Keys(*map.GetChildHash(20)), (std::vector<int>{1, 2}));
  EXPECT_EQ(map.GetChildHash(40), nullptr);
}

TEST_F(THash2IntegerTest, DeletingTheLastInnerKeyRemovesTheMainEntry) {
  map.Delete(20, 1);
  // Deleting one of two inner keys keeps the main entry.
  EXPECT_EQ(Values(map.MainIndexes()), (std::vector<int32_t>{10, 20, 30}));
  map.Delete(20, 9); // absent inner key
  map.Delete(40, 1); // absent main key
  EXPECT_EQ(Values(map.MainIndexes()), (std::vector<int32_t>{10, 20, 30}));

  // Removing the last inner key of 20 drops the main entry and its inner map.
  map.Delete(20, 2);
  EXPECT_EQ(Values(map.MainIndexes()), (std::vector<int32_t>{10, 30}));
  EXPECT_EQ(map.GetChildHash(20), nullptr);
  EXPECT_EQ(map.GetValue(20, 1), 0);
  EXPECT_EQ(map.GetValue(20, 2), 0);
  EXPECT_EQ(map.GetValue(30, 1), 4);

  map.SetValue(20, 2, 6);
  // A main key that is set again goes to the end.
  EXPECT_EQ(Values(map.MainIndexes()), (std::vector<int32_t>{10, 30, 20}));
  EXPECT_EQ(Keys(*map.GetChildHash(20)), (std::vector<int>{2}));
}

TEST_F(THash2IntegerTest, ClearFreesEveryInnerMap) {
  map.Clear();
  EXPECT_EQ(map.MainIndexes().Count(), 0);
  // Clear keeps the main key capacity of 4 that the three keys used.
  EXPECT_EQ(map.MainIndexes().Capacity(), 4);
  EXPECT_EQ(map.GetChildHash(10), nullptr);
  map.SetValue(20, 1, 7);
  map.ClearMem();
  EXPECT_EQ(map.MainIndexes().Count(), 0);
  EXPECT_EQ(map.MainIndexes().Capacity(), 0);
  EXPECT_EQ(map.GetValue(20, 1), 0);
  // The map still works after ClearMem.
  map.SetValue(10, 1, 8);
  EXPECT_EQ(map.GetValue(10, 1), 8);
}

TEST_F(THash2IntegerTest, CreateMainHashCopiesOneInnerMap) {
  const auto copy = map.CreateMainHash(20);
  ASSERT_NE(copy, nullptr);
  // The copy is independent, so a later change to the map does not show in it.
  map.SetValue(20, 1, 9);
  EXPECT_EQ(Keys(*copy), (std::vector<int>{1, 2}));
  EXPECT_EQ(copy->GetValue(1), 2);
  EXPECT_EQ(copy->GetValue(2), 3);

  EXPECT_EQ(map.CreateMainHash(40), nullptr);
  // A main key whose inner map holds nothing gives no copy.
  map.GetChildHash(30)->Clear();
  EXPECT_EQ(map.CreateMainHash(30), nullptr);
}

TEST_F(THash2IntegerTest, CreateHashCollectsOneKeyByMainKey) {
  // For each main key that has inner key k, the result maps that main key to its value. It is null
  // when no main key has k.
  const auto probes1 = map.CreateHash(1);
  ASSERT_NE(probes1, nullptr);
  EXPECT_EQ(Keys(*probes1), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(probes1->GetValue(30), 4);
  const auto probes2 = map.CreateHash(2);
  ASSERT_NE(probes2, nullptr);
  EXPECT_EQ(Keys(*probes2), (std::vector<int>{20}));
  EXPECT_EQ(probes2->GetValue(20), 3);
  EXPECT_EQ(map.CreateHash(3), nullptr);
}

} // namespace
} // namespace core
