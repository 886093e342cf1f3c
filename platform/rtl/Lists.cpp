/*
 * Implements TList over a vector of raw pointers; every indexed access goes through CheckIndex,
 * which throws EListError naming the bad index. The list never frees what its entries point to.
 */
#include "Lists.h"

#include <algorithm>

#include "SysUtils.h"

void TList::CheckIndex(Integer Index, Integer Limit) const {
  if (Index < 0 || Index >= Limit) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

void* TList::Items(Integer Index) const {
  CheckIndex(Index, Count());
  return FItems[static_cast<std::size_t>(Index)];
}

void TList::SetItems(Integer Index, void* Item) {
  CheckIndex(Index, Count());
  FItems[static_cast<std::size_t>(Index)] = Item;
}

Integer TList::Add(void* Item) {
  FItems.push_back(Item);
  // The new item's index is the last one.
  return Count() - 1;
}

void TList::Insert(Integer Index, void* Item) {
  // Count itself is allowed here, so inserting at the end appends.
  CheckIndex(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(Integer Index) {
  CheckIndex(Index, Count());
  FItems.erase(FItems.begin() + Index);
}

Integer TList::Remove(void* Item) {
  const Integer i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

Integer TList::IndexOf(const void* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

void TList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1, Count());
  CheckIndex(Index2, Count());
  std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
}

void TList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  void* item = Items(CurIndex);
  // NewIndex is checked against the count before the erase, so any valid index, the last one
  // included, is a valid target.
  CheckIndex(NewIndex, Count());
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
}

// Every nullptr entry goes and the others keep their order.
void TList::Pack() { FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end()); }
