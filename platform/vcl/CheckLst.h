// A list box whose items carry check boxes.
#pragma once
#include "StdCtrls.h"

class TCheckListBox : public TListBox {
 public:
  explicit TCheckListBox(TComponent* AOwner);
  bool Checked(int Index) const;
  void SetChecked(int Index, bool Value);  // fires nothing
  bool ItemEnabled(int Index) const;
  void SetItemEnabled(int Index, bool Value);
  TNotifyEvent OnClickCheck;  // the user toggled a check box
};
