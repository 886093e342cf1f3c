// TStrings (the abstract list of strings that list controls also expose) and TStringList.
#pragma once
#include <functional>
#include <vector>

#include "SysTypes.h"

class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TObject {
 public:
  // What a list control or a string list must provide.
  virtual Integer Count() const = 0;
  virtual String Get(Integer Index) const = 0;
  virtual void Put(Integer Index, const String& S) = 0;
  virtual TObject* GetObject(Integer Index) const;
  virtual void PutObject(Integer Index, TObject* AObject);
  virtual void Insert(Integer Index, const String& S) = 0;
  virtual void Delete(Integer Index) = 0;
  virtual void Clear() = 0;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}

  // Index out of range throws EStringListError "List index out of bounds (<i>)".
  String Strings(Integer Index) const { return Get(Index); }
  void SetStrings(Integer Index, const String& S) { Put(Index, S); }
  String operator[](Integer Index) const { return Get(Index); }
  TObject* Objects(Integer Index) const { return GetObject(Index); }
  void SetObjects(Integer Index, TObject* AObject) { PutObject(Index, AObject); }

  // Returns the new index; a sorted list ignoring duplicates returns the existing one.
  virtual Integer Add(const String& S);
  virtual Integer AddObject(const String& S, TObject* AObject);
  void Append(const String& S) { Add(S); }
  void AddStrings(const TStrings& Strings);
  void Assign(const TStrings& Source);
  virtual Integer IndexOf(const String& S) const;  // -1 when absent
  Integer IndexOfName(const String& Name) const;
  Integer IndexOfObject(const TObject* AObject) const;
  virtual void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);

  // "name=value" lines.
  String Names(Integer Index) const;
  String Values(const String& Name) const;
  void SetValues(const String& Name, const String& Value);
  String ValueFromIndex(Integer Index) const;

  // Lines joined by "\r\n"; SetText splits at "\r\n", "\n" or "\r".
  String Text() const;
  void SetText(const String& Value);
  String CommaText() const;
  void SetCommaText(const String& Value);

  // UTF-8 text; a line that is not valid UTF-8 is read as Latin-1. Written as UTF-8, "\n" line ends.
  virtual void LoadFromFile(const String& FileName);  // EFOpenError, EReadError
  virtual void LoadFromStream(TStream* Stream);
  void SaveToFile(const String& FileName) const;  // EFCreateError, EWriteError
  void SaveToStream(TStream* Stream) const;

 protected:
  virtual bool CaseSensitiveCompare() const { return false; }
  Integer CompareStrings(const String& S1, const String& S2) const;
  void CheckIndex(Integer Index, Integer Limit) const;
};

class TStringList : public TStrings {
 public:
  using TStringListSortCompare = std::function<Integer(TStringList* List, Integer Index1, Integer Index2)>;

  TStringList() = default;
  ~TStringList() override;  // frees the objects only when OwnsObjects is set

  Integer Count() const override { return static_cast<Integer>(FItems.size()); }
  String Get(Integer Index) const override;
  void Put(Integer Index, const String& S) override;  // EStringListError on a sorted list
  TObject* GetObject(Integer Index) const override;
  void PutObject(Integer Index, TObject* AObject) override;
  void Insert(Integer Index, const String& S) override;  // EStringListError on a sorted list
  void InsertObject(Integer Index, const String& S, TObject* AObject);
  void Delete(Integer Index) override;
  void Clear() override;
  Integer Add(const String& S) override;
  Integer AddObject(const String& S, TObject* AObject) override;
  Integer IndexOf(const String& S) const override;
  void Exchange(Integer Index1, Integer Index2) override;

  // Sorted: binary search; returns true when found, Index = where it is or would go.
  bool Find(const String& S, Integer& Index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);                             // sorts when turned on
  TDuplicates Duplicates() const { return FDuplicates; }  // consulted only while sorted
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);  // re-sorts a sorted list
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  TNotifyEvent OnChange;

 protected:
  bool CaseSensitiveCompare() const override { return FCaseSensitive; }

 private:
  struct Item {
    String S;
    TObject* Obj = nullptr;
  };
  void InsertItem(Integer Index, const String& S, TObject* AObject);
  void Changed();

  std::vector<Item> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
};
