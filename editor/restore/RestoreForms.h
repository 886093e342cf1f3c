// Building the restoration forms in code: one call per component of a form's list.
#pragma once
#include "Controls.h"
#include "Graphics.h"

namespace restore_ui {

// A component of type T owned by Owner, placed on Parent at the given bounds.
template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
  T* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, int Left, int Top,
        int Width, int Height) {
  T* c = Make<T>(Owner, Parent, Name, Left, Top, Width, Height);
  c->SetCaption(Caption);
  return c;
}

inline void Bold(TControl* c) { c->Font()->SetStyle({fsBold}); }

// Hidden and disabled, as the forms start some of their parts.
inline void Off(TControl* c) {
  c->SetVisible(false);
  c->SetEnabled(false);
}
inline void On(TControl* c) {
  c->SetVisible(true);
  c->SetEnabled(true);
}

}  // namespace restore_ui
