// Growable arrays of raw items and the linear-search maps built on them.
#include "core/DynamicArrays.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"

namespace core {
namespace {

// Marked noreturn, so callers that raise through it need no return value after the call.
[[noreturn]] void RangeError(int index) {
  throw rtl::ERangeError(rtl::Format("Element with index %d not found !", {index}));
}

// Both bounds are inclusive: callers pass Count - 1 as high for an existing item and Count where
// appending is allowed. With Count 0 and high -1, every index fails.
void CheckIndex(int index, int low, int high) {
  if (index < low || index > high)
    RangeError(index);
}

// The step by which a capacity grows: small arrays by a few items, large ones by a quarter.
int GrowthStep(int capacity) {
  // The steps join up at the threshold: 64 grows by 16, and 65 by 65 / 4 = 16; 8 grows by 4 and 9
  // by 16.
  if (capacity > 64)
    return capacity / 4;
  if (capacity > 8)
    return 16;
  return 4;
}

// The views point into text, so they are only valid while text lives. For ",a,,b" with "," single
// gives "a", "" and "b"; not single gives "a" and "b". A trailing delimiter adds no empty token:
// for "a," pos reaches the size and the loop ends.
std::vector<std::string_view> Tokens(std::string_view text, std::string_view Delimiters,
                                     bool SingleDelimiter) {
  std::vector<std::string_view> tokens;
  size_t pos = text.find_first_not_of(Delimiters);
  while (pos < text.size()) {
    // npos becomes the text size, so the last token runs to the end.
    const size_t end = std::min(text.find_first_of(Delimiters, pos), text.size());
    tokens.push_back(text.substr(pos, end - pos));
    // When end is the size, end + 1 passes it and the loop ends; find_first_not_of returns npos
    // when only delimiters remain.
    pos = SingleDelimiter ? end + 1 : text.find_first_not_of(Delimiters, end);
  }
  return tokens;
}

// CompareProc compares items by position, so the pivot is an index, c, rather than a copied value.
// Both halves are then sorted recursively.
void QuickSortRange(THarray &arr, const TCompareProc &CompareProc, const TSwapProc &Exchange, int L,
                    int R) {
  int c = (L + R) / 2;
  int i = L;
  int j = R;
  // Each scan stops at the pivot position at the latest, since the pivot compares equal with
  // itself.
  do {
    while (CompareProc(arr, i, c) < 0)
      ++i;
    while (CompareProc(arr, j, c) > 0)
      --j;
    if (i <= j) {
      // The pivot is compared by position, so it is followed to where the exchange puts it.
      if (i == c)
        c = j;
      else if (j == c)
        c = i;
      Exchange(arr, i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  // Ranges of one item or fewer need no further sorting.
  if (L < j)
    QuickSortRange(arr, CompareProc, Exchange, L, j);
  if (i < R)
    QuickSortRange(arr, CompareProc, Exchange, i, R);
}

const char StreamReadError[] = "Stream read error";

} // namespace

// ---- THarray ----------------------------------------------------------------------------------

void THarray::SetItemSize(int Value) {
  // The bytes held would be misread at another size, so the memory is freed first; a Value of zero
  // or less keeps the old size but still empties the array.
  ClearMem();
  if (Value > 0)
    FItemSize = Value;
}

void *THarray::CalcAddr(int num) { return At(num); }

void *THarray::GetAddr(int num) {
  CheckIndex(num, 0, FCount - 1);
  return At(num);
}

const void *THarray::GetAddr(int num) const {
  CheckIndex(num, 0, FCount - 1);
  return At(num);
}

void THarray::Clear() { FCount = 0; }

// Move-assigning a new empty vector releases the storage, which clear() would keep.
void THarray::ClearMem() {
  FCount = 0;
  FCapacity = 0;
  FValues = std::vector<unsigned char>();
}

// Appending is an insert at Count, so the range check and growth stay in one place.
int THarray::Add(const void *pValue) { return Insert(FCount, pValue); }

void THarray::AddMany(const void *pValue, int Count) {
  if (Count > 0)
    InsertMany(FCount, pValue, Count);
}

void THarray::AddFillValues(int ACount) {
  if (ACount <= 0)
    return;
  // GrowTo gives at least the room asked for, and memset then zeroes only the new items.
  GrowTo(FCount + ACount);
  std::memset(At(FCount), 0, Bytes(ACount));
  FCount += ACount;
}

int THarray::Insert(int num, const void *pValue) {
  CheckIndex(num, 0, FCount);
  std::vector<unsigned char> copy;
  // The source is made safe before Grow, since growth reallocates FValues and would leave a
  // pointer into it dangling. Example: count 3 and capacity 4 give 3 + 1 >= 4, so the capacity
  // becomes 8 before the insert.
  const void *source = SafeSource(pValue, 1, copy);
  // Growing already when the new item fills the array leaves one spare item after it.
  if (FCount + 1 >= FCapacity)
    Grow();
  // OpenGap raises the count first, so Update's check against Count - 1 accepts num; a null source
  // then zero-fills the item.
  OpenGap(num, 1);
  Update(num, source);
  return num;
}

void THarray::InsertMany(int num, const void *pValue, int Count) {
  CheckIndex(num, 0, FCount);
  // The index is checked before Count, so a bad num raises even when nothing is inserted.
  if (Count <= 0)
    return;
  std::vector<unsigned char> copy;
  const void *source = SafeSource(pValue, Count, copy);
  // Grows only to exactly the room needed, with no spare item as Insert leaves.
  GrowTo(FCount + Count);
  OpenGap(num, Count);
  std::memmove(At(num), source, Bytes(Count));
}

void THarray::Delete(int num) {
  CheckIndex(num, 0, FCount - 1);
  // The bytes of the old last item stay in the memory beyond the count.
  std::memmove(At(num), At(num + 1), Bytes(FCount - num - 1));
  --FCount;
}

void THarray::Update(int num, const void *pValue) {
  CheckIndex(num, 0, FCount - 1);
  if (pValue == nullptr)
    std::memset(At(num), 0, FItemSize);
  else
    std::memmove(At(num), pValue, FItemSize);
}

// Reports num + Count as the failing index: num 2, Count 3 and count 4 raise for 5. memmove allows
// the source to overlap the target items.
void THarray::UpdateMany(int num, const void *pValue, int Count) {
  if (num < 0)
    RangeError(num);
  if (Count < 0 || num + Count > FCount)
    RangeError(num + Count);
  if (Count > 0)
    std::memmove(At(num), pValue, Bytes(Count));
}

void THarray::Get(int num, void *pValue) const {
  CheckIndex(num, 0, FCount - 1);
  // pValue must have room for ItemSize bytes.
  std::memmove(pValue, At(num), FItemSize);
}

void THarray::Hold() { SetCapacity(FCount); }

void THarray::SetCapacity(int Value) {
  if (Value < 0)
    RangeError(Value);
  // A new block of exactly the asked size, so that the capacity is what the memory holds.
  std::vector<unsigned char> values(Bytes(Value));
  // Growing keeps every old byte; shrinking keeps only the first Value items. Example: capacity 8,
  // count 6 and SetCapacity(4) leave count 4.
  std::copy_n(FValues.begin(), std::min(values.size(), FValues.size()), values.begin());
  FValues = std::move(values);
  FCapacity = Value;
  FCount = std::min(FCount, Value);
}

void THarray::Grow() { SetCapacity(FCapacity + GrowthStep(FCapacity)); }

void THarray::GrowTo(int Count) {
  if (Count <= FCapacity)
    return;
  // Capacity 4 and a need of 6 give 4 + 4 = 8; a need of 30 gives 4 + 26 = 30.
  SetCapacity(FCapacity + std::max(GrowthStep(FCapacity), Count - FCapacity));
}

// The spare items past the count are not touched.
void THarray::Zero() { std::fill_n(FValues.begin(), Bytes(FCount), 0); }

// Example: ABCDE with FromPos 1, Count 2 and Offset 2 rotates items 1 to 4 into A D E B C. FromPos
// 3, Count 2 and Offset -2 gives the same result. An Offset of 0 rotates nothing.
void THarray::MoveData(int FromPos, int Count, int Offset) {
  CheckIndex(FromPos, 0, FCount - 1);
  CheckIndex(FromPos + Offset, 0, FCount - 1);
  CheckIndex(FromPos + Count, FromPos, FCount);
  CheckIndex(FromPos + Count + Offset, 0, FCount);
  unsigned char *block = At(FromPos);
  unsigned char *blockEnd = At(FromPos + Count);
  if (Offset > 0)
    std::rotate(block, blockEnd, At(FromPos + Count + Offset));
  else
    std::rotate(At(FromPos + Offset), block, blockEnd);
}

void THarray::Swap(int i, int j) {
  CheckIndex(i, 0, FCount - 1);
  CheckIndex(j, 0, FCount - 1);
  // Exchanges the bytes of the two items in place, without a temporary item.
  if (i != j)
    std::swap_ranges(At(i), At(i) + FItemSize, At(j));
}

int THarray::IndexOf(const void *Value) const { return IndexOfFrom(Value, 0); }

int THarray::IndexOfFrom(const void *Value, int Start) const {
  // Checked before the range check, so Start = Count, an empty array included, gives -1 instead of
  // raising.
  if (Start == FCount)
    return -1;
  CheckIndex(Start, 0, FCount - 1);
  for (int i = Start; i < FCount; ++i)
    if (std::memcmp(At(i), Value, FItemSize) == 0)
      return i;
  return -1;
}

void THarray::Sort(const TCompareProc &CompareProc) {
  if (FCount < 2 || !CompareProc)
    return;
  // Each pass moves the item that no later item orders after to position i. Example: 3, 1, 2 with
  // an ascending comparator become 3, 2, 1.
  for (int i = 0; i < FCount - 1; ++i) {
    int m = i;
    for (int j = i + 1; j < FCount; ++j)
      if (CompareProc(*this, m, j) < 0)
        m = j;
    if (m != i)
      Swap(i, m);
  }
}

void THarray::QuickSort(const TCompareProc &CompareProc, const TSwapProc &SwapProc) {
  if (FCount < 2 || !CompareProc)
    return;
  // The default exchanges items only; a caller's SwapProc can also move data kept in step with
  // them.
  const TSwapProc ownSwap = [](THarray &arr, int i, int j) { arr.Swap(i, j); };
  QuickSortRange(*this, CompareProc, SwapProc ? SwapProc : ownSwap, 0, FCount - 1);
}

int THarray::QuickFind(const TFindProc &FindProc, const void *FindData) const {
  if (FCount == 0 || !FindProc)
    return -1;
  int L = 0;
  int R = FCount - 1;
  // The last item is checked first: when it orders before FindData, so does every item.
  if (FindProc(*this, R, FindData) < 0)
    return -1;
  for (;;) {
    // m reaches L once L and R are adjacent, which is where the search stops.
    const int m = (L + R) / 2;
    if (m == L)
      return m;
    const int r = FindProc(*this, m, FindData);
    if (r == 0)
      return m;
    if (r < 0)
      L = m;
    else
      R = m;
  }
}

void THarray::LoadFromStream(std::istream &s) {
  unsigned char head[4];
  if (!s.read(reinterpret_cast<char *>(head), sizeof head))
    throw rtl::Exception(StreamReadError);
  // head[3] is widened before the shift, since a byte of 128 or more shifted 24 places as an int
  // would overflow.
  const uint32_t count = head[0] | head[1] << 8 | head[2] << 16 | uint32_t(head[3]) << 24;
  // Keeps Count + count within int, so the counts and byte sizes that follow cannot overflow.
  if (count > static_cast<uint32_t>(INT_MAX - FCount))
    throw rtl::Exception(StreamReadError);
  // Read in pieces, so that a damaged count costs no more memory than the stream really holds.
  const size_t total = Bytes(static_cast<int>(count));
  // Example: a count of 1,000,000 four-byte items is read as 62 pieces of up to 64 KiB. A stream
  // that holds 10 bytes fails on the first piece.
  constexpr size_t piece = 64 * 1024;
  std::vector<unsigned char> bytes;
  while (bytes.size() < total) {
    const size_t done = bytes.size();
    bytes.resize(done + std::min(piece, total - done));
    if (!s.read(reinterpret_cast<char *>(bytes.data() + done),
                static_cast<std::streamsize>(bytes.size() - done)))
      throw rtl::Exception(StreamReadError);
  }
  // The array changes only after every byte has been read, so a read error leaves it as it was.
  const int first = FCount;
  AddFillValues(static_cast<int>(count));
  std::copy(bytes.begin(), bytes.end(), FValues.begin() + Bytes(first));
}

void THarray::SaveToStream(std::ostream &s) const {
  const auto count = static_cast<uint32_t>(FCount);
  // Little-endian: count 300 is written as 0x2C, 0x01, 0, 0.
  const char head[4] = {static_cast<char>(count), static_cast<char>(count >> 8),
                        static_cast<char>(count >> 16), static_cast<char>(count >> 24)};
  s.write(head, sizeof head);
  if (FCount > 0)
    s.write(reinterpret_cast<const char *>(At(0)), static_cast<std::streamsize>(Bytes(FCount)));
  // One check covers both writes: a failed header write leaves the stream failed, so the data
  // write does nothing.
  if (!s)
    throw rtl::Exception("Stream write error");
}

const void *THarray::SafeSource(const void *pValue, int Count,
                                std::vector<unsigned char> &copy) const {
  // Items inserted from this array's own block would be moved away under the copy by the growth
  // or the shift that makes room for them, so such a source is copied out first.
  if (pValue == nullptr || FValues.empty())
    return pValue;
  const auto *first = static_cast<const unsigned char *>(pValue);
  const auto *last = first + Bytes(Count);
  // std::less orders pointers into unrelated blocks too, where the built-in < is unspecified.
  const std::less<const unsigned char *> before;
  // Overlap test of [first, last) with the whole allocated block, spare items included.
  if (!before(first, FValues.data() + FValues.size()) || !before(FValues.data(), last))
    return pValue;
  // The copy lives in the caller's local vector, which must outlive the insert.
  copy.assign(first, last);
  return copy.data();
}

void THarray::OpenGap(int num, int Count) {
  // The caller must already have made the room. The gap keeps its old bytes until the caller
  // writes the new items.
  std::memmove(At(num + Count), At(num), Bytes(FCount - num));
  FCount += Count;
}

// ---- THArrayInteger and THArrayPointer ---------------------------------------------------------

int32_t THArrayInteger::GetValue(int Index) const {
  int32_t value = 0;
  // Get checks the range, so a bad index raises rather than giving 0.
  Get(Index, &value);
  return value;
}

int32_t THArrayInteger::Pop() {
  // On an empty array GetValue(-1) raises before Delete runs.
  const int32_t value = GetValue(Count() - 1);
  Delete(Count() - 1);
  return value;
}

int32_t THArrayInteger::CalcMax() const {
  // An empty array and one whose largest value is -1 give the same result.
  if (Count() == 0)
    return -1;
  int32_t max = GetValue(0);
  for (int i = 1; i < Count(); ++i)
    max = std::max(max, GetValue(i));
  return max;
}

std::string THArrayInteger::GetAsString() const {
  std::string text = " ";
  for (int i = 0; i < Count(); ++i)
    text += rtl::IntToStr(GetValue(i)) + " ";
  return text;
}

void THArrayInteger::AddFromString(std::string_view InputString, std::string_view Delimiters) {
  std::vector<int32_t> values;
  // Every token is converted before AddMany, so one bad token leaves the array unchanged. Example:
  // "3  -4,5" with " ," appends 3, -4 and 5.
  for (std::string_view token : Tokens(InputString, Delimiters, false))
    values.push_back(rtl::StrToInt(token));
  AddMany(values.data(), static_cast<int>(values.size()));
}

void *THArrayPointer::GetValue(int Index) const {
  void *value = nullptr;
  Get(Index, &value);
  return value;
}

// ---- THash -------------------------------------------------------------------------------------

THash::THash() : FOwnIndex(std::make_unique<THArrayInteger>()) { FAIndex = FOwnIndex.get(); }

// FOwnIndex stays null; the key array belongs to the caller.
THash::THash(THArrayInteger &IndexHArray) : FReadOnly(true), FAIndex(&IndexHArray) {}

void THash::Clear() { FAIndex->Clear(); }

void THash::ClearMem() { FAIndex->ClearMem(); }

int THash::AddKey(int Key) {
  if (FReadOnly)
    throw rtl::ERangeError(
        rtl::Format("Element with index%d not found in Read-only hash !", {Key}));
  // The key goes to the end, so keys keep the order in which they were first set.
  return FAIndex->AddValue(Key);
}

template <class TArray, class TValue>
ArrayHash<TArray, TValue>::ArrayHash()
    : FOwnValues(std::make_unique<TArray>()), FAValues(FOwnValues.get()) {}

template <class TArray, class TValue>
ArrayHash<TArray, TValue>::ArrayHash(THArrayInteger &IndexHArray, TArray &ValueHArray)
    : THash(IndexHArray), FAValues(&ValueHArray) {}

template <class TArray, class TValue> TValue ArrayHash<TArray, TValue>::GetValue(int Key) const {
  // Keys and values are parallel arrays: the key's position is its value's position.
  const int p = FAIndex->IndexOf(Key);
  return p < 0 ? TValue{} : FAValues->GetValue(p);
}

template <class TArray, class TValue>
void ArrayHash<TArray, TValue>::SetValue(int Key, TValue Value) {
  const int p = FAIndex->IndexOf(Key);
  if (p >= 0) {
    FAValues->SetValue(p, Value);
  } else {
    // The key is added before the value, so in a read-only map the error comes before the value
    // array grows and both lists keep the same length.
    AddKey(Key);
    FAValues->AddValue(Value);
  }
}

template <class TArray, class TValue> void ArrayHash<TArray, TValue>::Clear() {
  THash::Clear();
  FAValues->Clear();
}

template <class TArray, class TValue> void ArrayHash<TArray, TValue>::ClearMem() {
  THash::ClearMem();
  FAValues->ClearMem();
}

template <class TArray, class TValue> void ArrayHash<TArray, TValue>::Delete(int Key) {
  const int p = FAIndex->IndexOf(Key);
  if (p < 0)
    return;
  // Removing the same position from both arrays keeps them parallel.
  FAIndex->Delete(p);
  FAValues->Delete(p);
}

// The member templates are defined only in this file, and the header declares these two as extern,
// so these lines give THashInteger and THashPointer their code.
template class ArrayHash<THArrayInteger, int32_t>;
template class ArrayHash<THArrayPointer, void *>;

std::string THashString::GetValue(int Key) const {
  const int p = FAIndex->IndexOf(Key);
  return p < 0 ? std::string() : FAValues[p];
}

void THashString::SetValue(int Key, const std::string &Value) {
  // With empty texts disallowed, SetValue(5, "") removes key 5 or leaves it absent.
  if (Value.empty() && !FAllowEmptyStr) {
    Delete(Key);
    return;
  }
  const int p = FAIndex->IndexOf(Key);
  if (p >= 0) {
    // An existing key keeps its position; only its text changes.
    FAValues[p] = Value;
  } else {
    AddKey(Key);
    FAValues.push_back(Value);
  }
}

void THashString::Clear() {
  THash::Clear();
  FAValues.clear();
}

void THashString::ClearMem() {
  THash::ClearMem();
  FAValues = std::vector<std::string>();
}

void THashString::Delete(int Key) {
  const int p = FAIndex->IndexOf(Key);
  if (p < 0)
    return;
  FAIndex->Delete(p);
  // The text at the key's position goes too, keeping the two lists parallel.
  FAValues.erase(FAValues.begin() + p);
}

// ---- THash2Integer -----------------------------------------------------------------------------

void THash2Integer::Clear() {
  // Clearing the owning pointers destroys every inner map.
  MainListValue.clear();
  MainListIndex.Clear();
}

void THash2Integer::ClearMem() {
  Clear();
  MainListIndex.ClearMem();
  MainListValue = std::vector<std::unique_ptr<THashInteger>>();
}

THashInteger *THash2Integer::Child(int MainIndex) const {
  const int p = MainListIndex.IndexOf(MainIndex);
  return p < 0 ? nullptr : MainListValue[p].get();
}

void THash2Integer::SetValue(int MainIndex, int Index, int32_t Value) {
  THashInteger *inner = Child(MainIndex);
  if (inner == nullptr) {
    // The inner map keeps its address when the vector later reallocates, so inner stays valid.
    MainListValue.push_back(std::make_unique<THashInteger>());
    inner = MainListValue.back().get();
    // The two lists must stay in step even when the main key cannot be added.
    try {
      MainListIndex.AddValue(MainIndex);
    } catch (...) {
      MainListValue.pop_back();
      throw;
    }
  }
  inner->SetValue(Index, Value);
}

int32_t THash2Integer::GetValue(int MainIndex, int Index) const {
  const THashInteger *inner = Child(MainIndex);
  return inner == nullptr ? 0 : inner->GetValue(Index);
}

void THash2Integer::Delete(int MainIndex, int Index) {
  const int p = MainListIndex.IndexOf(MainIndex);
  if (p < 0)
    return;
  // Removing an absent Index changes nothing, but the main entry still goes when its inner map is
  // empty.
  MainListValue[p]->Delete(Index);
  if (MainListValue[p]->Count() > 0)
    return;
  MainListValue.erase(MainListValue.begin() + p);
  MainListIndex.Delete(p);
}

std::unique_ptr<THashInteger> THash2Integer::CreateMainHash(int MainIndex) const {
  const THashInteger *inner = Child(MainIndex);
  if (inner == nullptr || inner->Count() == 0)
    return nullptr;
  auto copy = std::make_unique<THashInteger>();
  // Copied entry by entry, so the result is independent of this map and keeps its key order.
  for (int p = 0; p < inner->Count(); ++p)
    copy->SetValue(inner->GetKey(p), inner->AValues().GetValue(p));
  return copy;
}

std::unique_ptr<THashInteger> THash2Integer::CreateHash(int Index) const {
  // Example: main 10 holds {3: 7}, 20 holds {4: 1} and 30 holds {3: 9}; CreateHash(3) gives {10:
  // 7, 30: 9}.
  std::unique_ptr<THashInteger> result;
  for (int p = 0; p < MainListIndex.Count(); ++p) {
    const THashInteger &inner = *MainListValue[p];
    if (!inner.IfExist(Index))
      continue;
    if (!result)
      result = std::make_unique<THashInteger>();
    // Keyed by the main key rather than by its position in the main list: a caller can look the
    // main key up again, while a position changes as soon as an earlier main entry goes.
    result->SetValue(MainListIndex.GetValue(p), inner.GetValue(Index));
  }
  return result;
}

// ---- Token helpers -----------------------------------------------------------------------------

int HGetTokenCount(std::string_view text, std::string_view Delimiters, bool SingleDelimiter) {
  return static_cast<int>(Tokens(text, Delimiters, SingleDelimiter).size());
}

std::string HGetToken(std::string_view text, std::string_view Delimiters, bool SingleDelimiter,
                      int TokenNum) {
  // The whole text is split again on each call, so reading every token this way re-scans it once
  // per token. Example: "a;;b" with ";" single gives token 1 "" and token 2 "b".
  const std::vector<std::string_view> tokens = Tokens(text, Delimiters, SingleDelimiter);
  if (TokenNum < 0 || TokenNum >= static_cast<int>(tokens.size()))
    return std::string();
  return std::string(tokens[TokenNum]);
}

} // namespace core
