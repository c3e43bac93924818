// Small containers for the short lookup tables of the system (users, terminals and probes, fund
// triggers): a growable array of fixed-size items kept as raw bytes, with integer and pointer
// variants, and maps from integer keys to integers, pointers or texts. A map is a pair of parallel
// arrays, keys and values, searched linearly: the tables are small, the first equal key wins and
// entries stay in the order their keys were first set. THash2Integer maps a pair of keys to an
// integer through one inner map per main key.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/object.h"

namespace core {

class THarray;

// Negative, zero or positive as item i orders before, with or after item j.
using TCompareProc = std::function<int(const THarray &arr, int i, int j)>;
// Exchanges items i and j, and whatever the caller keeps in step with them.
using TSwapProc = std::function<void(THarray &arr, int i, int j)>;
// Negative, zero or positive as item i orders before, with or after the sought FindData.
using TFindProc = std::function<int(const THarray &arr, int i, const void *FindData)>;

// A growable array of items of ItemSize bytes each. Items are plain bytes: the array never
// constructs, assigns or destroys what it holds. Indexes are 0-based; an index outside the
// range an operation allows raises rtl::ERangeError "Element with index %d not found !" and
// leaves the array as it was. Capacity grows in steps (see Grow) and is only released by
// SetCapacity, Hold, ClearMem and SetItemSize.
class THarray : public rtl::TObject {
public:
  THarray() = default;
  THarray(const THarray &) = delete;
  THarray &operator=(const THarray &) = delete;

  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }
  int ItemSize() const { return FItemSize; }
  // Drops every item and frees the memory, then takes Value as the item size when Value > 0.
  void SetItemSize(int Value);
  // The first item, or null when nothing is allocated.
  void *Memory() { return FValues.empty() ? nullptr : FValues.data(); }
  const void *Memory() const { return FValues.empty() ? nullptr : FValues.data(); }

  // The address of item num, without any range check.
  virtual void *CalcAddr(int num);
  void *GetAddr(int num);
  const void *GetAddr(int num) const;

  // Count 0; the memory stays for reuse.
  virtual void Clear();
  // Count 0, capacity 0, memory freed.
  virtual void ClearMem();

  // Appends the item at pValue and returns its index.
  virtual int Add(const void *pValue);
  // Appends Count items from pValue; nothing when Count <= 0.
  void AddMany(const void *pValue, int Count);
  // Appends ACount zero-filled items.
  void AddFillValues(int ACount);
  // Inserts the item at pValue before item num (num = Count appends) and returns num. A null
  // pValue inserts a zero item. pValue may point into this array: the item it pointed to before
  // the insertion is the one inserted.
  virtual int Insert(int num, const void *pValue);
  // Inserts Count items from pValue before item num; pValue may point into this array.
  void InsertMany(int num, const void *pValue, int Count);
  // Removes item num; the later items move down by one. Memory is kept.
  virtual void Delete(int num);
  // Copies one item from pValue into item num; a null pValue zero-fills it.
  virtual void Update(int num, const void *pValue);
  // Copies Count items from pValue into the items from num on, which must all exist.
  void UpdateMany(int num, const void *pValue, int Count);
  // Copies item num to pValue.
  virtual void Get(int num, void *pValue) const;

  // Frees the spare room.
  void Hold();
  // Reallocates to Value items; when Value < Count the count drops to Value. A negative Value
  // is a range error.
  void SetCapacity(int Value);
  // Enlarges the capacity by one step: a quarter above 64 items, 16 above 8, else 4.
  void Grow();
  // Makes room for Count items, by one step or further when one step is not enough.
  void GrowTo(int Count);
  // Zero-fills every item in use.
  void Zero();

  // Moves the block of Count items at FromPos by Offset positions; the items it passes over
  // shift the other way. FromPos and FromPos + Offset must be items; FromPos + Count must lie
  // from FromPos to the item count, and FromPos + Count + Offset from 0 to the item count.
  virtual void MoveData(int FromPos, int Count, int Offset);
  virtual void Swap(int i, int j);

  // The index of the first item equal byte for byte to the item at Value, or -1. IndexOfFrom
  // searches from Start on; Start = Count gives -1, any other Start must be an item.
  int IndexOf(const void *Value) const;
  int IndexOfFrom(const void *Value, int Start) const;

  // Selection sort that brings the item CompareProc orders last to the front: with an ascending
  // comparator the result is descending. Nothing without a CompareProc.
  void Sort(const TCompareProc &CompareProc);
  // Ascending quicksort; exchanges items through SwapProc when one is given, else through Swap.
  // Nothing without a CompareProc.
  void QuickSort(const TCompareProc &CompareProc, const TSwapProc &SwapProc = nullptr);
  // Binary search over items ascending by FindProc. Returns a matching index or, when the data
  // is absent, the index where the search stopped; -1 when the array is empty, no FindProc is
  // given or every item orders before FindData.
  int QuickFind(const TFindProc &FindProc, const void *FindData) const;

  // Appends the items of the form SaveToStream writes: a 32-bit little-endian count followed
  // by count * ItemSize bytes. A short or failed read raises rtl::Exception "Stream read error"
  // and leaves the array as it was.
  virtual void LoadFromStream(std::istream &s);
  // Raises rtl::Exception "Stream write error" when the stream fails.
  virtual void SaveToStream(std::ostream &s) const;

protected:
  explicit THarray(int ItemSize) : FItemSize(ItemSize) {}

private:
  unsigned char *At(int num) { return FValues.data() + Bytes(num); }
  const unsigned char *At(int num) const { return FValues.data() + Bytes(num); }
  size_t Bytes(int items) const { return static_cast<size_t>(items) * FItemSize; }
  const void *SafeSource(const void *pValue, int Count, std::vector<unsigned char> &copy) const;
  void OpenGap(int num, int Count);

  int FCount = 0;
  int FCapacity = 0;
  int FItemSize = 1;
  std::vector<unsigned char> FValues; // FCapacity * FItemSize bytes
};

// Items are 32-bit integers.
class THArrayInteger : public THarray {
public:
  THArrayInteger() : THarray(sizeof(int32_t)) {}

  int AddValue(int32_t Value) { return Add(&Value); }
  int InsertValue(int num, int32_t Value) { return Insert(num, &Value); }
  int32_t GetValue(int Index) const;
  void SetValue(int Index, int32_t Value) { Update(Index, &Value); }
  int IndexOf(int32_t Value) const { return THarray::IndexOf(&Value); }
  int IndexOfFrom(int32_t Value, int Start) const { return THarray::IndexOfFrom(&Value, Start); }

  int Push(int32_t Value) { return AddValue(Value); }
  // Removes the last value and returns it; on an empty array raises the range error for -1.
  int32_t Pop();
  // The largest value; -1 for an empty array.
  int32_t CalcMax() const;
  // " 1 -2 30 ": a blank, then every value followed by a blank.
  std::string GetAsString() const;
  // Appends every token of InputString, runs of Delimiters separating like one. A token that
  // is no integer raises rtl::EConvertError and nothing is appended.
  void AddFromString(std::string_view InputString, std::string_view Delimiters);
};

// Items are pointers, as wide as a pointer of this platform (8 bytes here, not a fixed 4).
class THArrayPointer : public THarray {
public:
  THArrayPointer() : THarray(sizeof(void *)) {}

  int AddValue(void *Value) { return Add(&Value); }
  void *GetValue(int Index) const;
  void SetValue(int Index, void *Value) { Update(Index, &Value); }
  int IndexOf(void *Value) const { return THarray::IndexOf(&Value); }
  int IndexOfFrom(void *Value, int Start) const { return THarray::IndexOfFrom(&Value, Start); }
};

// The keys of a map and what all maps share. A map made over arrays it was given is read-only:
// setting a new key raises rtl::ERangeError "Element with index%d not found in Read-only hash !"
// (%d the key), while existing keys can still be set and deleted.
class THash : public rtl::TObject {
public:
  THash(const THash &) = delete;
  THash &operator=(const THash &) = delete;

  int Count() const { return FAIndex->Count(); }
  const THArrayInteger &AIndexes() const { return *FAIndex; }
  bool IfExist(int Key) const { return FAIndex->IndexOf(Key) >= 0; }
  // The key at position Index; raises the range error when there is none.
  int GetKey(int Index) const { return FAIndex->GetValue(Index); }

  // Empties the map; the memory stays for reuse.
  virtual void Clear();
  // Empties the map and frees its memory.
  virtual void ClearMem();
  // Removes the key and its value; nothing when the key is absent.
  virtual void Delete(int Key) = 0;

protected:
  THash();
  explicit THash(THArrayInteger &IndexHArray);

  // Appends a new key and returns its position; raises the read-only error in a read-only map.
  int AddKey(int Key);

  bool FReadOnly = false;
  THArrayInteger *FAIndex = nullptr;

private:
  std::unique_ptr<THArrayInteger> FOwnIndex;
};

// A map whose values live in an array of type TArray holding TValue items; the shared body of
// THashInteger and THashPointer.
template <class TArray, class TValue> class ArrayHash : public THash {
public:
  const TArray &AValues() const { return *FAValues; }
  // The value of Key, or a zero value when the key is absent.
  TValue GetValue(int Key) const;
  // Sets an existing key in place, or appends a new one with its value.
  void SetValue(int Key, TValue Value);

  void Clear() override;
  void ClearMem() override;
  void Delete(int Key) override;

protected:
  ArrayHash();
  ArrayHash(THArrayInteger &IndexHArray, TArray &ValueHArray);

private:
  std::unique_ptr<TArray> FOwnValues;
  TArray *FAValues = nullptr;
};

extern template class ArrayHash<THArrayInteger, int32_t>;
extern template class ArrayHash<THArrayPointer, void *>;

class THashInteger : public ArrayHash<THArrayInteger, int32_t> {
  // Keeps the read-only constructor to CreateFromHArrays.
  struct FromHArrays {
    explicit FromHArrays() = default;
  };

public:
  THashInteger() = default;
  THashInteger(FromHArrays, THArrayInteger &IndexHArray, THArrayInteger &ValueHArray)
      : ArrayHash(IndexHArray, ValueHArray) {}

  // A read-only map over two arrays of equal length that stay the caller's.
  static std::unique_ptr<THashInteger> CreateFromHArrays(THArrayInteger &IndexHArray,
                                                         THArrayInteger &ValueHArray) {
    return std::make_unique<THashInteger>(FromHArrays{}, IndexHArray, ValueHArray);
  }
};

class THashPointer : public ArrayHash<THArrayPointer, void *> {
  // Keeps the read-only constructor to CreateFromHArrays.
  struct FromHArrays {
    explicit FromHArrays() = default;
  };

public:
  THashPointer() = default;
  THashPointer(FromHArrays, THArrayInteger &IndexHArray, THArrayPointer &ValueHArray)
      : ArrayHash(IndexHArray, ValueHArray) {}

  // A read-only map over two arrays of equal length that stay the caller's.
  static std::unique_ptr<THashPointer> CreateFromHArrays(THArrayInteger &IndexHArray,
                                                         THArrayPointer &ValueHArray) {
    return std::make_unique<THashPointer>(FromHArrays{}, IndexHArray, ValueHArray);
  }
};

// A map from integer keys to UTF-8 texts. With AllowEmptyStr false the empty text means "no
// value": setting a key to it deletes the entry, and an absent key set to it stays absent.
class THashString : public THash {
public:
  THashString() = default;

  // The text of Key, or the empty text when the key is absent.
  std::string GetValue(int Key) const;
  void SetValue(int Key, const std::string &Value);
  bool AllowEmptyStr() const { return FAllowEmptyStr; }
  void SetAllowEmptyStr(bool Value) { FAllowEmptyStr = Value; }

  void Clear() override;
  void ClearMem() override;
  void Delete(int Key) override;

private:
  bool FAllowEmptyStr = true;
  std::vector<std::string> FAValues;
};

// A two-level map: main keys, each with an inner map that the outer one owns.
class THash2 : public rtl::TObject {
public:
  THash2(const THash2 &) = delete;
  THash2 &operator=(const THash2 &) = delete;

  const THArrayInteger &MainIndexes() const { return MainListIndex; }

  // Frees every inner map and empties the main list; the memory of the lists stays for reuse.
  virtual void Clear() = 0;
  // Clear, then frees the memory of the lists.
  virtual void ClearMem() = 0;

protected:
  THash2() = default;

  THArrayInteger MainListIndex;
};

// Integers by (main key, key). An inner map never stays empty after Delete: it is freed with its
// main entry.
class THash2Integer : public THash2 {
public:
  THash2Integer() = default;

  void Clear() override;
  void ClearMem() override;

  // The inner map of MainIndex, or null. It stays owned by this map.
  THashInteger *GetChildHash(int MainIndex) { return Child(MainIndex); }
  const THashInteger *GetChildHash(int MainIndex) const { return Child(MainIndex); }
  // Sets Index to Value in the inner map of MainIndex, creating that map when it is absent.
  void SetValue(int MainIndex, int Index, int32_t Value);
  // The value, or 0 when either key is absent.
  int32_t GetValue(int MainIndex, int Index) const;
  // Removes Index from the inner map of MainIndex, and the main entry with its inner map when
  // that is left empty. Nothing when MainIndex is absent.
  void Delete(int MainIndex, int Index);

  // A copy of the inner map of MainIndex; null when it is absent or empty.
  std::unique_ptr<THashInteger> CreateMainHash(int MainIndex) const;
  // For every main entry, in list order, whose inner map holds Index: the main key with the
  // value of Index. Null when no inner map holds Index.
  std::unique_ptr<THashInteger> CreateHash(int Index) const;

private:
  THashInteger *Child(int MainIndex) const;

  std::vector<std::unique_ptr<THashInteger>> MainListValue; // in step with MainListIndex
};

// The number of tokens of text: runs of characters not in Delimiters. Leading delimiters are
// skipped; after each token one delimiter is skipped when SingleDelimiter is true, so that two
// delimiters in a row enclose an empty token, or the whole run when it is false.
int HGetTokenCount(std::string_view text, std::string_view Delimiters, bool SingleDelimiter);
// Token TokenNum (0-based), counted as HGetTokenCount counts; the empty text when there is none.
std::string HGetToken(std::string_view text, std::string_view Delimiters, bool SingleDelimiter,
                      int TokenNum);

} // namespace core
