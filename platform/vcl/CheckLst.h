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
  // Items stand in Columns columns, Columns to a row (0: one column that scrolls); each row
  // is ItemHeight pixels high when it is above 0.
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  void DoResize() override;

 private:
  void ApplyGrid();
  int FColumns = 0;
  int FItemHeight = 0;
};
