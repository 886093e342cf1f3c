/*
 * Tests for the string list and pointer list classes. They cover order and indexes, sorting with
 * its duplicate and case rules, name=value and comma text, objects kept beside strings, change
 * events, object ownership, and reading and writing files as UTF-8 with a Latin-1 fallback. Each
 * test builds its own lists, so no test depends on another. ListItems turns a list into a vector
 * so that whole contents can be compared in one assertion.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"
#include "TestEnv.h"

namespace {

// Copies every item in index order through operator[]; an empty list gives an empty vector.
std::vector<String> ListItems(const TStrings& l) {
  std::vector<String> v;
  for (Integer i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  return v;
}

TEST(StringList, UnsortedByDefaultKeepsOrderAndDuplicates) {
  TStringList l;
  EXPECT_FALSE(l.Sorted());
  // An unsorted list appends, so Add returns the new last index (0, 1, 2), even for the repeated
  // "b".
  EXPECT_EQ(l.Add("b"), 0);
  EXPECT_EQ(l.Add("a"), 1);
  EXPECT_EQ(l.Add("b"), 2);
  l.Insert(0, "z");
  EXPECT_EQ(ListItems(l), (std::vector<String>{"z", "b", "a", "b"}));
  EXPECT_EQ(l.IndexOf("B"), 1);  // case ignored by default
  EXPECT_EQ(l.IndexOf("q"), -1);
  // Dropping "z" leaves b, a, b, and SetStrings(0) then makes it c, a, b.
  l.Delete(0);
  l.SetStrings(0, "c");
  EXPECT_EQ(l.Strings(0), "c");
  // Swapping positions 0 and 2 turns c, a, b into b, a, c.
  l.Exchange(0, 2);
  EXPECT_EQ(ListItems(l), (std::vector<String>{"b", "a", "c"}));
  // Move takes the item at 2 out and reinserts it at 0, shifting the others right: b, a, c becomes
  // c, b, a.
  l.Move(2, 0);
  EXPECT_EQ(ListItems(l), (std::vector<String>{"c", "b", "a"}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

// Reading at Count or deleting at -1 throws, and the message names the index; Insert accepts 0 to
// Count, so 3 fails on a one-item list.
TEST(StringList, IndexErrors) {
  TStringList l;
  l.Add("x");
  try {
    l.Strings(1);
    // Reached only if Strings(1) returned instead of throwing.
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }
  EXPECT_THROW(l.Delete(-1), EStringListError);
  EXPECT_THROW(l.Insert(3, "y"), EStringListError);
  l.Insert(1, "y");  // inserting at Count appends
  EXPECT_EQ(l[1], "y");
}

// One table row: duplicate mode, case setting, expected contents after the five fixed adds, or a
// throw instead.
struct DupCase {
  TDuplicates Dup;
  bool CaseSensitive;
  std::vector<String> Expected;
  bool Throws;
};

// From b, Apple, C, B, apple: without case, dupIgnore leaves three entries, dupAccept keeps all
// five, and dupError throws at the fourth add, "B". With case on, nothing is a duplicate, and the
// exact order shows letters compared first, lowercase before uppercase.
TEST(StringList, SortedDuplicatesAndCase) {
  const DupCase cases[] = {
      {dupIgnore, false, {"Apple", "b", "C"}, false},
      {dupAccept, false, {"apple", "Apple", "b", "B", "C"}, false},
      {dupError, false, {}, true},
      {dupIgnore, true, {"apple", "Apple", "b", "B", "C"}, false},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(c.Dup);
    l.SetCaseSensitive(c.CaseSensitive);
    try {
      for (const char* s : {"b", "Apple", "C", "B", "apple"}) l.Add(s);
      // Reached only when no add threw, so a row marked as throwing fails here.
      EXPECT_FALSE(c.Throws);
      std::vector<String> got = ListItems(l);
      // Equal keys may come in either order; compare case-insensitively where the list does.
      ASSERT_EQ(got.size(), c.Expected.size());
      for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(c.CaseSensitive ? got[i] == c.Expected[i] : SameText(got[i], c.Expected[i]))
            << i << ": " << got[i];
    } catch (const EStringListError& e) {
      // Only the dupError row may throw, and only with this message.
      EXPECT_TRUE(c.Throws);
      EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
  }
}

TEST(StringList, SortedAddReturnsThePlaceAndRefusesPositionalChanges) {
  TStringList l;
  l.SetSorted(true);
  // Add returns where the string landed: m at 0, then a before it at 0, then z at 2.
  EXPECT_EQ(l.Add("m"), 0);
  EXPECT_EQ(l.Add("a"), 0);
  EXPECT_EQ(l.Add("z"), 2);
  EXPECT_EQ(l.Add("M"), 1);  // ignored duplicate: the existing entry's index
  EXPECT_EQ(l.Count(), 3);
  Integer at = -1;
  EXPECT_TRUE(l.Find("Z", at));
  EXPECT_EQ(at, 2);
  // A failed Find still sets at to the insertion point: n falls between m and z, at 2.
  EXPECT_FALSE(l.Find("n", at));
  EXPECT_EQ(at, 2);
  EXPECT_EQ(l.IndexOf("A"), 0);
  // Inserting or overwriting at a position could break the order, so both throw on a sorted list.
  try {
    l.Insert(0, "b");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "Operation not allowed on sorted list");
  }
  EXPECT_THROW(l.SetStrings(0, "q"), EStringListError);
}

TEST(StringList, SortingLaterAndCustomSort) {
  TStringList l;
  for (const char* s : {"track10", "Track2", "track1"}) l.Add(s);
  // Sort ignores case and compares characters, not numbers: "track1" < "track10" < "Track2".
  l.Sort();
  EXPECT_EQ(ListItems(l), (std::vector<String>{"track1", "track10", "Track2"}));
  // The player's title keys: equal titles order by the text of the record index.
  TStringList keys;
  keys.SetSorted(true);
  for (const char* s : {"Song+3", "song+12", "Alpha+1"}) keys.Add(s);
  // The parts after '+' compare as text, and '1' < '3', so song+12 comes before Song+3.
  EXPECT_EQ(ListItems(keys), (std::vector<String>{"Alpha+1", "song+12", "Song+3"}));
  // The comparer returns the length difference; track10 is the only seven-character item, so it
  // ends last whatever order the two shorter items take.
  l.CustomSort([](TStringList* L, Integer a, Integer b) {
    return static_cast<Integer>(L->Strings(a).size()) - static_cast<Integer>(L->Strings(b).size());
  });
  EXPECT_EQ(l[2], "track10");
  l.SetSorted(true);  // turning Sorted on sorts
  EXPECT_EQ(ListItems(l), (std::vector<String>{"track1", "track10", "Track2"}));
}

TEST(StringList, ObjectsNamesValuesAndText) {
  TObject a, b;
  TStringList l;
  l.AddObject("one", &a);
  l.AddObject("two", &b);
  EXPECT_EQ(l.Objects(1), &b);
  EXPECT_EQ(l.IndexOfObject(&a), 0);
  // Clearing the object slot leaves its string in place.
  l.SetObjects(0, nullptr);
  EXPECT_EQ(l.Objects(0), nullptr);

  TStringList v;
  // CRLF, LF and a lone CR each end a line, so this text gives four lines, the last with no break.
  v.SetText("Rate=44100\r\nBits=16\nEmpty=\rnoequals");
  EXPECT_EQ(v.Count(), 4);
  // Names match without case, so "rate" finds Rate.
  EXPECT_EQ(v.Values("rate"), "44100");
  EXPECT_EQ(v.Names(1), "Bits");
  EXPECT_EQ(v.ValueFromIndex(1), "16");
  EXPECT_EQ(v.Values("missing"), "");
  v.SetValues("Bits", "24");
  v.SetValues("New", "1");
  v.SetValues("Rate", "");  // an empty value removes the line
  // Text puts CRLF after every line, the last one included. Bits changed in place, Rate is gone
  // and New was appended.
  EXPECT_EQ(v.Text(), "Bits=24\r\nEmpty=\r\nnoequals\r\nNew=1\r\n");

  TStringList c;
  // Splits at commas outside quotes and skips the space before an item. Double-quoted items lose
  // their quotes and doubled quotes inside them, and two adjacent commas give an empty item.
  c.SetCommaText("a, \"b c\",\"say \"\"hi\"\"\",,d");
  EXPECT_EQ(ListItems(c), (std::vector<String>{"a", "b c", "say \"hi\"", "", "d"}));
  // On output, items with spaces or quotes, and the empty item, are quoted with inner quotes
  // doubled. Plain items stay bare, and the skipped space does not return.
  EXPECT_EQ(c.CommaText(), "a,\"b c\",\"say \"\"hi\"\"\",\"\",d");
  TStringList copy;
  copy.Assign(c);
  EXPECT_EQ(ListItems(copy), ListItems(c));
}

TEST(StringList, OnChangeFires) {
  TStringList l;
  int changes = 0;
  // Each change fires once with the list itself as sender: one add and one delete give two calls.
  l.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &l);
    ++changes;
  };
  l.Add("a");
  l.Delete(0);
  EXPECT_EQ(changes, 2);
}

// A line that is valid UTF-8 stays as it is; any other line has each byte converted from Latin-1.
// The byte-order mark is dropped, and lines end at CRLF or LF.
TEST(StringList, FilesAreUtf8WithLatin1Fallback) {
  const String dir = KvMakeTempSubdir("slist");
  const String name = dir + "/list.m3u";
  {
    std::ofstream f(name, std::ios::binary);
    f << "\xEF\xBB\xBF/music/Caf\xC3\xA9.mp3\r\n"  // UTF-8 with a byte-order mark
      << "/music/Caf\xE9.mp3\n"                    // Latin-1
      << "/music/\xE2\x82\xAC.mp3\n"               // the euro sign in UTF-8
      << "/music/bad\xC3.mp3\n"                    // a cut sequence: Latin-1
      << "/music/overlong\xC0\xAF.mp3\n"           // an overlong form: Latin-1
      << "\n"
      << "last";
  }
  TStringList l;
  l.LoadFromFile(name);
  // The Latin-1 é E9 becomes C3 A9, the cut C3 becomes C3 83, and the overlong C0 AF becomes C3 80
  // C2 AF. The empty line and the unterminated last line are kept.
  EXPECT_EQ(ListItems(l), (std::vector<String>{"/music/Caf\xC3\xA9.mp3", "/music/Caf\xC3\xA9.mp3",
                                               "/music/\xE2\x82\xAC.mp3", "/music/bad\xC3\x83.mp3",
                                               "/music/overlong\xC3\x80\xC2\xAF.mp3", "", "last"}));
  l.SaveToFile(dir + "/out.m3u");
  TStringList back;
  back.LoadFromFile(dir + "/out.m3u");
  EXPECT_EQ(ListItems(back), ListItems(l));
  // Opening a missing file and creating a file in a missing folder fail with different exception
  // types.
  EXPECT_THROW(back.LoadFromFile(dir + "/missing.m3u"), EFOpenError);
  EXPECT_THROW(back.SaveToFile(dir + "/no/such/folder.m3u"), EFCreateError);
}

TEST(StringList, OwnsObjectsFreesThem) {
  // Counts live instances through the shared counter, so the test sees when the list frees one: 2,
  // then 1, then 0.
  struct Counted : TObject {
    explicit Counted(int& n) : N(n) { ++N; }
    ~Counted() override { --N; }
    int& N;
  };
  int alive = 0;
  {
    TStringList l;
    l.SetOwnsObjects(true);
    l.AddObject("a", new Counted(alive));
    l.AddObject("b", new Counted(alive));
    l.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace

namespace {

// nullptr entries stay until Pack. After the inserts the order is c, a, b, nil. Remove returns the
// index it removed from, or -1 once a is gone. Pack then leaves c, b.
TEST(PointerList, KeepsPointersInOrder) {
  int a = 0, b = 0, c = 0;
  TList l;
  EXPECT_EQ(l.Add(&a), 0);
  EXPECT_EQ(l.Add(&b), 1);
  l.Insert(0, &c);
  l.Add(nullptr);
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.First(), &c);
  EXPECT_EQ(l.IndexOf(&b), 2);
  EXPECT_EQ(l.Remove(&a), 1);
  EXPECT_EQ(l.Remove(&a), -1);
  l.Pack();
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Last(), &b);
  l.Exchange(0, 1);
  EXPECT_EQ(l[0], &b);
  try {
    l.Items(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  l.Clear();
  // First on an empty list throws.
  EXPECT_THROW(l.First(), EListError);
}

}  // namespace
