// TList: the class library's list of untyped pointers (the units keep object lists in it).
#pragma once
#include <vector>

#include "SysTypes.h"

class TList : public TObject {
 public:
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Index out of range throws EListError "List index out of bounds (<i>)".
  void* Items(Integer Index) const;
  void SetItems(Integer Index, void* Item);
  void* operator[](Integer Index) const { return Items(Index); }
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }

  Integer Add(void* Item);
  void Insert(Integer Index, void* Item);
  void Delete(Integer Index);
  Integer Remove(void* Item);  // the first occurrence; its former index, -1 when absent
  Integer IndexOf(const void* Item) const;
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  void Pack();  // drops nil entries
  void Clear() { FItems.clear(); }

 private:
  void CheckIndex(Integer Index, Integer Limit) const;
  std::vector<void*> FItems;
};
