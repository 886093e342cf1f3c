// Building the ripping dialog's controls in code: one helper per control kind.
#pragma once
#include <initializer_list>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace ripparts {

// Returns the same pointer it was given, so each helper can create, name, parent and size a
// control in one expression. The parent is always a window control, and the owner passed to the
// constructor is separate from it.
template <class T>
T* Place(T* C, const char* Name, TWinControl* Parent, int Left, int Top, int Width, int Height) {
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(Left, Top, Width, Height);
  return C;
}

// Every button is 25 pixels high, and a hint is set only when one is passed. The form F is the
// owner, so the form frees the button.
inline TButton* Button(TForm* F, TWinControl* P, const char* Name, const char* Caption, int L, int T, int W,
                       const char* Hint = nullptr) {
  auto* b = Place(new TButton(F), Name, P, L, T, W, 25);
  b->SetCaption(Caption);
  if (Hint) b->SetHint(Hint);
  b->SetHelpContext(52);  // F1 on any control of the dialog opens the ripping topic
  return b;
}

// Items are added in the order given, so a caller can map an item's index to an enumeration. The
// default empty list leaves the box blank.
inline TListBox* List(TForm* F, TWinControl* P, const char* Name, int L, int T, int W, int H,
                      std::initializer_list<const char*> Items = {}) {
  auto* l = Place(new TListBox(F), Name, P, L, T, W, H);
  for (const char* s : Items) l->Items()->Add(s);
  l->SetHelpContext(52);
  return l;
}

// AutoSize is off, so the given width and height hold whatever the caption. Unlike buttons, lists,
// edits, checks and groups, static texts get no help context.
inline TStaticText* Static(TForm* F, TWinControl* P, const char* Name, const char* Caption, int L, int T,
                           int W, int H = 17) {
  auto* s = Place(new TStaticText(F), Name, P, L, T, W, H);
  s->SetAutoSize(false);
  s->SetCaption(Caption);
  return s;
}

// Built without Place, and with no help context, so F1 on a label does not open the ripping topic.
inline TLabel* Label(TForm* F, TWinControl* P, const char* Name, const char* Caption, int L, int T, int W) {
  auto* l = new TLabel(F);
  l->SetName(Name);
  l->SetParent(P);
  l->SetBounds(L, T, W, 17);
  l->SetCaption(Caption);
  return l;
}

inline TEdit* Edit(TForm* F, TWinControl* P, const char* Name, int L, int T, int W) {
  auto* e = Place(new TEdit(F), Name, P, L, T, W, 21);
  e->SetHelpContext(52);
  return e;
}

inline TCheckBox* Check(TForm* F, TWinControl* P, const char* Name, const char* Caption, int L, int T,
                        int W) {
  auto* c = Place(new TCheckBox(F), Name, P, L, T, W, 17);
  c->SetCaption(Caption);
  c->SetHelpContext(52);
  return c;
}

inline TRadioGroup* Group(TForm* F, TWinControl* P, const char* Name, const char* Caption,
                          std::initializer_list<const char*> Items, int L, int T, int W, int H) {
  auto* g = Place(new TRadioGroup(F), Name, P, L, T, W, H);
  g->SetCaption(Caption);
  for (const char* s : Items) g->Items()->Add(s);
  g->SetHelpContext(52);
  return g;
}

// A page covers the form's corner at 0,0, with no caption. It starts hidden and disabled, so
// nothing on it can be seen or clicked until it is shown.
inline TPanel* Page(TForm* F, const char* Name) {
  auto* p = Place(new TPanel(F), Name, F, 0, 0, 100, 100);
  p->SetCaption("");
  p->SetVisible(false);
  p->SetEnabled(false);
  return p;
}

}  // namespace ripparts
