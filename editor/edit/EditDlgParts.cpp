/*
 * Builders that create a control owned by the form, name it, parent it and place it. Most of them
 * go through EdPlace, with fixed heights for buttons (25), edits (21) and track bars (30); static
 * texts and labels set only their left and top. The channel list helpers fill a check list from
 * the first eight channel-table entries and read its checks back as a count or a bit set.
 * FollowEditWithBar makes a track bar follow typing in an edit.
 */
#include "EditDlgParts.h"

#include "SysUtils.h"

namespace editdlg {

namespace {
template <class C_>
C_* EdPlace(C_* C, TWinControl* Parent, const char* Name, int L, int T, int W, int H) {
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(L, T, W, H);
  return C;
}
}  // namespace

void Dialog(TForm* F, const char* Name, const char* Caption, int W, int H) {
  F->SetName(Name);
  F->SetCaption(Caption);
  F->SetBorderStyle(bsDialog);
  F->SetPosition(poScreenCenter);
  F->SetShowHint(true);
  F->SetClientWidth(W);
  F->SetClientHeight(H);
}

TButton* Button(TForm* F, TWinControl* Parent, const char* Name, const char* Caption, int L, int T,
                TModalResult Result, const char* Hint) {
  auto* b = EdPlace(new TButton(F), Parent, Name, L, T, 75, 25);
  b->SetCaption(Caption);
  b->SetModalResult(Result);
  // Only an OK button is the default button, taking Enter, and only a Cancel button takes Escape.
  b->SetDefault(Result == mrOk);
  b->SetCancel(Result == mrCancel);
  b->SetHint(Hint);
  return b;
}

TPanel* Panel(TForm* F, TWinControl* Parent, const char* Name, int L, int T, int W, int H) {
  auto* p = EdPlace(new TPanel(F), Parent, Name, L, T, W, H);
  p->SetCaption("");
  p->SetBevelOuter(bvLowered);
  return p;
}

TRadioGroup* RadioGroup(TForm* F, TWinControl* Parent, const char* Name, const char* Caption, int L, int T,
                        int W, int H, const char* Hint) {
  auto* g = EdPlace(new TRadioGroup(F), Parent, Name, L, T, W, H);
  g->SetCaption(Caption);
  g->SetHint(Hint);
  return g;
}

TStaticText* StaticText(TForm* F, TWinControl* Parent, const char* Name, const char* Caption, int L, int T) {
  auto* t = new TStaticText(F);
  t->SetName(Name);
  t->SetParent(Parent);
  t->SetLeft(L);
  t->SetTop(T);
  t->SetCaption(Caption);
  return t;
}

TLabel* Label(TForm* F, TWinControl* Parent, const char* Name, const char* Caption, int L, int T) {
  auto* t = new TLabel(F);
  t->SetName(Name);
  t->SetParent(Parent);
  t->SetLeft(L);
  t->SetTop(T);
  t->SetCaption(Caption);
  return t;
}

TEdit* Edit(TForm* F, TWinControl* Parent, const char* Name, const char* Text, int MaxLen, int L, int T,
            int W, const char* Hint) {
  auto* e = EdPlace(new TEdit(F), Parent, Name, L, T, W, 21);
  e->SetText(Text);
  e->SetMaxLength(MaxLen);
  e->SetHint(Hint);
  return e;
}

TTrackBar* TrackBar(TForm* F, TWinControl* Parent, const char* Name, int L, int T, int W, int Min, int Max,
                    int Page) {
  auto* b = EdPlace(new TTrackBar(F), Parent, Name, L, T, W, 30);
  b->SetRange(Min, Max);
  b->SetPageSize(Page);
  b->SetTickStyle(tsNone);
  return b;
}

TCheckListBox* CheckList(TForm* F, TWinControl* Parent, const char* Name, int L, int T, int W, int H) {
  auto* c = EdPlace(new TCheckListBox(F), Parent, Name, L, T, W, H);
  c->SetColumns(2);
  return c;
}

void FillChannelList(TCheckListBox* List, const TExtensChansArray& Table, bool CheckAll) {
  // Only the first eight entries are read; entries whose ChanEnum is 0 add no item, so listed
  // items stay in table order without gaps.
  for (int k = 0; k < 8; ++k) {
    if (Table[k].ChanEnum == 0) continue;
    List->Items()->Add(Table[k].ChanTxt);
    // Count() - 1 is the item just added.
    if (CheckAll) List->SetChecked(List->Items()->Count() - 1, true);
  }
}

int CountChecked(const TCheckListBox* List, int* First, int* Second) {
  int n = 0;
  // Both outputs are set to -1 before the loop, so they stay -1 when fewer items are checked;
  // either pointer may be null.
  if (First) *First = -1;
  if (Second) *Second = -1;
  for (int k = 0; k < List->Items()->Count(); ++k) {
    if (!List->Checked(k)) continue;
    if (n == 0 && First) *First = k;
    if (n == 1 && Second) *Second = k;
    ++n;
  }
  return n;
}

std::uint32_t CheckedSet(const TCheckListBox* List) {
  std::uint32_t set = 0;
  // Only the first 32 items fit the 32-bit set. Example: items 0 and 2 checked give 5.
  for (int k = 0; k < List->Items()->Count() && k < 32; ++k)
    if (List->Checked(k)) set |= 1u << k;
  return set;
}

void FollowEditWithBar(TEdit* Edit, TTrackBar* Bar) {
  // This replaces any OnKeyUp handler the edit already had.
  Edit->OnKeyUp = [Edit, Bar](TObject*, Word&, TShiftState) {
    Integer v = 0;
    // Text that is not an integer leaves the bar where it is.
    if (!TryStrToInt(Edit->Text(), v)) return;
    Bar->SetEnabled(false);
    Bar->SetPosition(v);
    Bar->SetEnabled(true);
  };
}

}  // namespace editdlg
