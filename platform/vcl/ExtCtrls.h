// Panels, radio groups and timers (the graphic controls come with GraphCtrls.h).
#pragma once
#include <memory>

#include "Controls.h"
#include "Forms.h"
#include "StdCtrls.h"
#if __has_include("GraphCtrls.h")
#include "GraphCtrls.h"
#endif

// bvSpace reserves BevelWidth pixels without drawing; bvNone takes no room.
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A frame that paints its own face, bevels, optional black border and one-line caption.
class TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* AOwner);
  void SetText(const String& Value) override;
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  // Values below 1 are stored as 1.
  void SetBevelWidth(int Value);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void SetColor(TColor Value) override;

 private:
  // Copies every property to the widget and repaints it.
  void Changed();
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  TFormBorderStyle FBorderStyle = bsNone;
  TAlignment FAlignment = taCenter;
};

// Radio buttons from Items in Columns; ItemIndex set from code fires OnClick when it changes.
class TRadioGroup : public TCustomControl, private TControlStrings::Listener {
 public:
  explicit TRadioGroup(TComponent* AOwner);
  ~TRadioGroup() override;
  void SetText(const String& Value) override;
  TStrings* Items() { return &FItems; }
  int ItemIndex() const { return FItemIndex; }
  // Out-of-range values are clamped; an unchanged index fires nothing.
  void SetItemIndex(int Value);
  int Columns() const { return FColumns; }
  // Clamped to 1 … 16; the buttons fill the columns top to bottom.
  void SetColumns(int Value);
  void SetEnabled(bool Value) override;
  void DoResize() override;
  // Enables or disables one button.
  void SetButtonEnabled(int Index, bool Value);

 private:
  void ItemInserted(int Index, const String& S) override;
  void ItemDeleted(int Index) override;
  void ItemChanged(int Index, const String& S) override;
  void ItemsCleared() override;
  void Rebuild();
  void Arrange();
  void ButtonClicked(int Index);
  // Changes to these items reach this group through the private listener overrides, which rebuild
  // or relabel the buttons.
  TControlStrings FItems;
  struct Buttons;
  std::unique_ptr<Buttons> FButtons;
  // −1 means that no button is checked.
  int FItemIndex = -1;
  int FColumns = 1;
};

// Calls OnTimer every Interval milliseconds while Enabled, starting from construction.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  Cardinal Interval() const { return FInterval; }
  // 0 stops the timer; each change restarts the countdown.
  void SetInterval(Cardinal Value);
  // Called from the Qt event loop, so it never fires while that loop is blocked.
  TNotifyEvent OnTimer;

 private:
  void Update();
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  bool FEnabled = true;
  Cardinal FInterval = 1000;
};
