// Standard controls: labels, static texts, buttons, check boxes, radio buttons, group
// boxes, edits, memos, combo boxes and list boxes.
//
// Change events fire exactly when the class library fires them: Checked set from code
// fires OnClick (check box, radio button), an edit's Text set from code fires OnChange, a
// combo box's or list box's ItemIndex set from code fires nothing.
#pragma once
#include <memory>
#include <vector>

#include "Classes.h"
#include "Controls.h"

class QWidget;

// The items of a list control: a string list whose changes the control mirrors.
class TControlStrings : public TStrings {
 public:
  struct Listener {
    virtual ~Listener() = default;
    virtual void ItemInserted(int Index, const String& S) = 0;
    virtual void ItemDeleted(int Index) = 0;
    virtual void ItemChanged(int Index, const String& S) = 0;
    virtual void ItemsCleared() = 0;
  };
  explicit TControlStrings(Listener* L) : FListener(L) {}
  Integer Count() const override { return static_cast<Integer>(FItems.size()); }
  String Get(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  TObject* GetObject(Integer Index) const override;
  void PutObject(Integer Index, TObject* AObject) override;
  void Insert(Integer Index, const String& S) override;
  void Delete(Integer Index) override;
  void Clear() override;

 private:
  struct Item {
    String S;
    TObject* Obj = nullptr;
  };
  std::vector<Item> FItems;
  Listener* FListener;
};

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  void SetText(const String& Value) override;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  void SetColor(TColor Value) override;
  void FontChanged() override;

 private:
  void Adjust();
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FTransparent = false;
  TTextLayout FLayout = tlTop;
};

// A label with a window of its own: it can take the focus (TabStop) and has a border.
class TStaticText : public TWinControl {
 public:
  explicit TStaticText(TComponent* AOwner);
  void SetText(const String& Value) override;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TStaticBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TStaticBorderStyle Value);
  void SetColor(TColor Value) override;
  void FontChanged() override;

 private:
  void Adjust();
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  TStaticBorderStyle FBorderStyle = sbsNone;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  void SetText(const String& Value) override;
  bool Default() const { return FDefault; }
  void SetDefault(bool Value) { FDefault = Value; }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  // OnClick, then the button's ModalResult (when set) closes its modal form.
  void Click() override;
  bool ClicksNatively() const override { return true; }
  bool WantsKey(Word Key) const override;

 protected:
  TButton(TComponent* AOwner, QWidget* Widget);

 private:
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  void SetText(const String& Value) override;
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool Value);  // fires OnClick when it changes
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  bool ClicksNatively() const override { return true; }
  void Toggle();  // the user's click

 private:
  void Sync();
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
};

class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  void SetText(const String& Value) override;
  bool Checked() const { return FChecked; }
  // Checking one unchecks its siblings; OnClick fires when it becomes checked.
  void SetChecked(bool Value);
  bool ClicksNatively() const override { return true; }

 private:
  bool FChecked = false;
};

class TGroupBox : public TCustomControl {
 public:
  explicit TGroupBox(TComponent* AOwner);
  void SetText(const String& Value) override;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  String Text() const override;
  void SetText(const String& Value) override;  // fires OnChange when it changes
  // Limits what the user types or pastes (0: no limit); text set from code is never cut.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  void SelectAll();
  void Clear() { SetText(""); }
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value) { FCharCase = Value; }
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  void SetColor(TColor Value) override;  // the box's background
  TNotifyEvent OnChange;

 protected:
  String GetText() const override { return Text(); }

 private:
  int FMaxLength = 0;
  String FShownText;  // the text as last reported by OnChange, restored when an edit is refused
  int FShownLength = 0;
  bool FRefusedEdit = false;
  bool FModified = false;
  char FPasswordChar = 0;
  TEditCharCase FCharCase = ecNormal;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  TStrings* Lines() const;
  String Text() const override;
  void SetText(const String& Value) override;
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool WantsKey(Word Key) const override;
  void Clear() { SetText(""); }
  TNotifyEvent OnChange;

 protected:
  String GetText() const override { return Text(); }

 private:
  struct LinesImpl;
  std::unique_ptr<LinesImpl> FLines;
  bool FWordWrap = true;
  bool FWantReturns = true;
  TScrollStyle FScrollBars = ssNone;
};

// A windowed control showing a string list it mirrors (combo box, list box): Items, Clear
// and the selected item; a derived control puts each change of the list into its widget.
class TCustomListControl : public TWinControl, protected TControlStrings::Listener {
 public:
  TStrings* Items() const { return &FItemStrings; }
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int Value) = 0;  // fires nothing
  void Clear() { FItemStrings.Clear(); }

 protected:
  explicit TCustomListControl(TComponent* AOwner) : TWinControl(AOwner), FItemStrings(this) {}

 private:
  mutable TControlStrings FItemStrings;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TCustomListControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  int ItemIndex() const override;
  void SetItemIndex(int Value) override;
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  String Text() const override;
  void SetText(const String& Value) override;
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value);
  bool Sorted() const { return false; }
  TNotifyEvent OnChange;  // the user changed the text or the selection
  TNotifyEvent OnSelect;  // the user picked an item

 protected:
  String GetText() const override { return Text(); }
  void ItemInserted(int Index, const String& S) override;
  void ItemDeleted(int Index) override;
  void ItemChanged(int Index, const String& S) override;
  void ItemsCleared() override;

 private:
  void KeepIndex(int Index);
  TComboBoxStyle FStyle = csDropDown;
  int FDropDownCount = 8;
};

class TListBox : public TCustomListControl {
 public:
  explicit TListBox(TComponent* AOwner);
  int ItemIndex() const override;
  void SetItemIndex(int Value) override;
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  int SelCount() const;
  int Count() const { return Items()->Count(); }
  int TopIndex() const;
  void SetTopIndex(int Value);
  bool ClicksNatively() const override { return true; }

 protected:
  void ItemInserted(int Index, const String& S) override;
  void ItemDeleted(int Index) override;
  void ItemChanged(int Index, const String& S) override;
  void ItemsCleared() override;
  bool FMultiSelect = false;
};
