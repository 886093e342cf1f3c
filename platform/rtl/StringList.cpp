/*
 * Implements the generic list-of-strings operations of TStrings purely through its virtual
 * accessors, and TStringList as a vector of string/object pairs that supplies those accessors.
 * Base methods such as Add, Assign, SetText, SetCommaText and LoadFromStream funnel into Insert,
 * Put, Delete and Clear, so a subclass only has to provide storage; bulk loads are bracketed by
 * BeginUpdate/EndUpdate. TStringList adds a sorted mode in which positions come from a binary
 * search and inserts by index or Put are refused, while CompareStrings chooses case-sensitive or
 * folded comparison. Changes to TStringList's strings or their order go through Changed, which
 * fires OnChange.
 */
#include "StringList.h"

#include <algorithm>
#include <memory>

#include "Streams.h"
#include "SysUtils.h"

namespace {

// Thrown by CheckIndex for any index outside the allowed range; the message carries the rejected
// index, so -1 gives "List index out of bounds (-1)".
[[noreturn]] void SlIndexError(Integer Index) {
  throw EStringListError("List index out of bounds (" + IntToStr(Index) + ")");
}

// Raised by Put and InsertObject on a sorted list, where an explicit position could break the
// order Find relies on.
[[noreturn]] void SlSortedError() { throw EStringListError("Operation not allowed on sorted list"); }

bool SlValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra;
    UInt64 cp;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else
      return false;
    // The last continuation byte sits at i + extra, so that index must still be inside the view; a
    // sequence cut off by the line end fails.
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// Maps each byte to the code point of the same value: bytes below 0x80 stay, others become two
// bytes, e.g. 0xE9 gives C3 A9. The reserve covers the case where every byte widens.
String SlLatin1ToUtf8(std::string_view s) {
  String r;
  r.reserve(s.size() * 2);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      r += ch;
    } else {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}

}  // namespace

// ---- TStrings ----

TObject* TStrings::GetObject(Integer) const { return nullptr; }
void TStrings::PutObject(Integer, TObject*) {}

// Accepts 0 <= Index < Limit; callers pass Count() for existing entries and Count() + 1 where
// appending at the end is allowed.
void TStrings::CheckIndex(Integer Index, Integer Limit) const {
  if (Index < 0 || Index >= Limit) SlIndexError(Index);
}

// Both comparisons fold or order Latin-1 letters as well as ASCII; the subclass chooses between
// them through CaseSensitiveCompare.
Integer TStrings::CompareStrings(const String& S1, const String& S2) const {
  return CaseSensitiveCompare() ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

// Appends through Insert at Count(), so a subclass that implements only Insert still gets Add.
Integer TStrings::Add(const String& S) {
  const Integer i = Count();
  Insert(i, S);
  return i;
}

Integer TStrings::AddObject(const String& S, TObject* AObject) {
  const Integer i = Add(S);
  if (i >= 0) PutObject(i, AObject);
  return i;
}

// Strings and object pointers are copied one by one through AddObject, which a sorted list may
// place elsewhere or skip as duplicates.
void TStrings::AddStrings(const TStrings& Strings) {
  BeginUpdate();
  for (Integer i = 0; i < Strings.Count(); ++i) AddObject(Strings.Get(i), Strings.GetObject(i));
  EndUpdate();
}

void TStrings::Assign(const TStrings& Source) {
  // Self-assignment would clear the source before copying it, leaving the list empty.
  if (&Source == this) return;
  BeginUpdate();
  Clear();
  AddStrings(Source);
  EndUpdate();
}

Integer TStrings::IndexOf(const String& S) const {
  for (Integer i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

// Only lines containing '=' can match; the text before the first '=' is compared with
// CompareStrings, so case folding follows the list.
Integer TStrings::IndexOfName(const String& Name) const {
  for (Integer i = 0; i < Count(); ++i) {
    const String s = Get(i);
    const auto p = s.find('=');
    if (p != String::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(const TObject* AObject) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

// Works only through Put and PutObject, saving the first entry's string and object before they are
// overwritten.
void TStrings::Exchange(Integer Index1, Integer Index2) {
  const String s = Get(Index1);
  TObject* o = GetObject(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s);
  PutObject(Index2, o);
}

// After Delete, NewIndex is a position in the shortened list; the saved object is reattached to
// the re-inserted string.
void TStrings::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  const String s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  Delete(CurIndex);
  Insert(NewIndex, s);
  PutObject(NewIndex, o);
}

// A line without '=' yields an empty name; for "a=b=c" the name is "a" and ValueFromIndex gives
// "b=c".
String TStrings::Names(Integer Index) const {
  const String s = Get(Index);
  const auto p = s.find('=');
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::Values(const String& Name) const {
  const Integer i = IndexOfName(Name);
  return i < 0 ? String() : ValueFromIndex(i);
}

String TStrings::ValueFromIndex(Integer Index) const {
  const String s = Get(Index);
  const auto p = s.find('=');
  return p == String::npos ? String() : s.substr(p + 1);
}

// An empty Value removes the pair if present; otherwise the line is replaced in place or appended.
// The rebuilt line uses the Name passed in, so its case may change.
void TStrings::SetValues(const String& Name, const String& Value) {
  const Integer i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(Name + "=" + Value);
  } else {
    Put(i, Name + "=" + Value);
  }
}

// Every line, the last included, is followed by "\r\n"; an empty list gives an empty string.
String TStrings::Text() const {
  String r;
  for (Integer i = 0; i < Count(); ++i) r += Get(i) + "\r\n";
  return r;
}

// A trailing break adds no empty line, but "a\n\nb" gives three lines: "a", "" and "b".
void TStrings::SetText(const String& Value) {
  BeginUpdate();
  Clear();
  std::size_t i = 0;
  while (i < Value.size()) {
    std::size_t j = i;
    while (j < Value.size() && Value[j] != '\r' && Value[j] != '\n') ++j;
    Add(Value.substr(i, j - i));
    // Taking '\r' and then '\n' treats "\r\n" as one break, while "\n\r" is two, since the '\r' is
    // left for the next round.
    if (j < Value.size() && Value[j] == '\r') ++j;
    if (j < Value.size() && Value[j] == '\n') ++j;
    i = j;
  }
  EndUpdate();
}

// Quotes an item that is empty or holds a blank, comma, quote or control byte, doubling inner
// quotes: the items ab, a b and x"y give ab,"a b","x""y".
String TStrings::CommaText() const {
  String r;
  for (Integer i = 0; i < Count(); ++i) {
    const String s = Get(i);
    const bool quote =
        s.empty() || s.find_first_of(" ,\"") != String::npos ||
        std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
    if (i > 0) r += ',';
    if (!quote) {
      r += s;
      continue;
    }
    r += '"';
    for (char c : s) {
      if (c == '"') r += '"';
      r += c;
    }
    r += '"';
  }
  return r;
}

// Items separated by commas or blanks; a quoted item may hold both, "" is one quote.
void TStrings::SetCommaText(const String& Value) {
  BeginUpdate();
  Clear();
  std::size_t i = 0;
  const std::size_t n = Value.size();
  // Any byte up to space counts as blank, so tabs and line breaks separate items too.
  auto blank = [&](std::size_t k) { return static_cast<unsigned char>(Value[k]) <= ' '; };
  while (i < n && blank(i)) ++i;
  while (i < n) {
    String item;
    // A quoted item ends at a single quote, and an unclosed quote takes the rest of the input;
    // text right after the closing quote starts a new item.
    if (Value[i] == '"') {
      ++i;
      while (i < n) {
        if (Value[i] == '"') {
          if (i + 1 < n && Value[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Value[i++];
      }
    } else {
      while (i < n && Value[i] != ',' && !blank(i)) item += Value[i++];
    }
    // Empty items are added too, so "a,,b" yields "a", "" and "b".
    Add(item);
    while (i < n && blank(i)) ++i;
    if (i < n && Value[i] == ',') {
      ++i;
      while (i < n && blank(i)) ++i;
      if (i >= n) Add(String());  // a trailing comma leaves an empty item
    }
  }
  EndUpdate();
}

// Reads from the current position to the end into one buffer, drops a leading UTF-8 byte-order
// mark, then splits lines as SetText does. Each line is kept when it is valid UTF-8 and otherwise
// converted from Latin-1, so one file may mix both.
void TStrings::LoadFromStream(TStream* Stream) {
  const Int64 size = Stream->Size() - Stream->Position();
  // A position past the end gives a negative size, which is clamped to an empty read.
  String data(static_cast<std::size_t>(std::max<Int64>(size, 0)), '\0');
  if (!data.empty()) Stream->ReadBuffer(data.data(), static_cast<Int64>(data.size()));
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  BeginUpdate();
  Clear();
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t j = i;
    while (j < data.size() && data[j] != '\r' && data[j] != '\n') ++j;
    const std::string_view line(data.data() + i, j - i);
    Add(SlValidUtf8(line) ? String(line) : SlLatin1ToUtf8(line));
    if (j < data.size() && data[j] == '\r') ++j;
    if (j < data.size() && data[j] == '\n') ++j;
    i = j;
  }
  EndUpdate();
}

void TStrings::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TStrings::SaveToStream(TStream* Stream) const {
  String data;
  // Unlike Text, each line ends in "\n" alone, and no byte-order mark is written.
  for (Integer i = 0; i < Count(); ++i) data += Get(i) + "\n";
  Stream->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
}

void TStrings::SaveToFile(const String& FileName) const {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
  f.Flush();
}

// ---- TStringList ----

TStringList::~TStringList() {
  // Objects are freed only with OwnsObjects set; otherwise they stay the caller's.
  if (FOwnsObjects)
    for (auto& it : FItems) delete it.Obj;
}

void TStringList::Changed() {
  if (OnChange) OnChange(this);
}

String TStringList::Get(Integer Index) const {
  CheckIndex(Index, Count());
  return FItems[static_cast<std::size_t>(Index)].S;
}

// A new string at a fixed position could break the sorted order, so sorted lists refuse it.
void TStringList::Put(Integer Index, const String& S) {
  if (FSorted) SlSortedError();
  CheckIndex(Index, Count());
  FItems[static_cast<std::size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::GetObject(Integer Index) const {
  CheckIndex(Index, Count());
  return FItems[static_cast<std::size_t>(Index)].Obj;
}

void TStringList::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index, Count());
  FItems[static_cast<std::size_t>(Index)].Obj = AObject;
}

// No index check here: callers pass an index already checked or one computed by Find.
void TStringList::InsertItem(Integer Index, const String& S, TObject* AObject) {
  FItems.insert(FItems.begin() + Index, Item{S, AObject});
  Changed();
}

void TStringList::Insert(Integer Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, const String& S, TObject* AObject) {
  if (FSorted) SlSortedError();
  CheckIndex(Index, Count() + 1);
  InsertItem(Index, S, AObject);
}

void TStringList::Delete(Integer Index) {
  CheckIndex(Index, Count());
  // With OwnsObjects set the entry's object is freed before its slot is erased.
  if (FOwnsObjects) delete FItems[static_cast<std::size_t>(Index)].Obj;
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  // An empty list returns early, so clearing it fires no OnChange.
  if (FItems.empty()) return;
  if (FOwnsObjects)
    for (auto& it : FItems) delete it.Obj;
  FItems.clear();
  Changed();
}

Integer TStringList::Add(const String& S) { return AddObject(S, nullptr); }

// Unsorted lists append. Sorted ones take the slot from Find; an equal string is then dropped
// (returning the existing index), rejected, or inserted before the equal entries, depending on
// Duplicates.
Integer TStringList::AddObject(const String& S, TObject* AObject) {
  Integer index = Count();
  if (FSorted && Find(S, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(index, S, AObject);
  return index;
}

// Valid only on sorted entries. On an equal match it keeps narrowing to the left, so with entries
// "a", "c", "c" a search for "c" sets hi to 0 at mid 1, then lo to 1 at mid 0: Index 1, true.
bool TStringList::Find(const String& S, Integer& Index) const {
  // Lower bound: with duplicates accepted this is the first equal entry.
  Integer lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer c = CompareStrings(FItems[static_cast<std::size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

Integer TStringList::IndexOf(const String& S) const {
  // Unsorted lists use the linear scan; sorted ones return the first equal entry through Find.
  if (!FSorted) return TStrings::IndexOf(S);
  Integer i = 0;
  return Find(S, i) ? i : -1;
}

// Swaps the pairs directly, so unlike the base version that goes through Put it also works on a
// sorted list.
void TStringList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1, Count());
  CheckIndex(Index2, Count());
  std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
  Changed();
}

void TStringList::Sort() {
  CustomSort([](TStringList* L, Integer a, Integer b) {
    return L->CompareStrings(L->FItems[static_cast<std::size_t>(a)].S,
                             L->FItems[static_cast<std::size_t>(b)].S);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // Zero or one entry is already in order, and no OnChange fires.
  if (FItems.size() < 2) return;
  // The comparer addresses entries by index, so sort a permutation and apply it.
  std::vector<Integer> order(FItems.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Integer>(i);
  // stable_sort keeps equal entries in their old relative order; the comparer sees the original
  // indexes because FItems is untouched until the permutation is applied.
  std::stable_sort(order.begin(), order.end(), [&](Integer a, Integer b) { return Compare(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FItems.size());
  for (Integer i : order) sorted.push_back(std::move(FItems[static_cast<std::size_t>(i)]));
  FItems = std::move(sorted);
  Changed();
}

// Sorts before setting the flag; turning sorting off leaves the current order.
void TStringList::SetSorted(bool Value) {
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

// The new comparison can order entries differently, and Find needs the list in that order, so a
// sorted list is sorted again.
void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  if (FSorted) Sort();
}
