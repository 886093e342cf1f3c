// Main and popup menus and their items. A caption "-" is a separator; "&" marks the
// mnemonic. The user's click and a matching shortcut both run Click (a disabled item, or
// an item under a disabled one, ignores its shortcut). Checked never changes by itself.
#pragma once
#include <memory>
#include <vector>

#include "Controls.h"

using TShortCut = Word;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(Word Key, TShiftState Shift);
// "Ctrl+N", "Ctrl+Alt+M", "Shift+Del", "F4", "Ctrl+F3" ...; 0 for a text it does not know.
TShortCut TextToShortCut(const String& Text);
String ShortCutToText(TShortCut ShortCut);
// The text without its "&" markers ("&&" stays one "&").
String StripHotkey(const String& Text);

struct TMenuItemImpl;
class TMenu;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  String Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);  // a checked radio item unchecks its group
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value);
  Byte GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Byte Value) { FGroupIndex = Value; }
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);

  void Add(TMenuItem* Item);
  void Add(std::initializer_list<TMenuItem*> Items) {
    for (TMenuItem* i : Items) Add(i);
  }
  void Insert(int Index, TMenuItem* Item);
  void Delete(int Index);  // removes (does not free) the item
  void Remove(TMenuItem* Item);
  void Clear();  // frees the sub-items
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  TMenuItem* operator[](int Index) const { return Items(Index); }
  int IndexOf(const TMenuItem* Item) const;
  TMenuItem* Parent() const { return FParent; }
  int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  TMenuItem* Find(const String& ACaption) const;  // by caption without "&"

  virtual void Click();  // AutoCheck toggles, then OnClick
  TNotifyEvent OnClick;

  TMenuItemImpl* Impl() const { return FImpl.get(); }
  // The menu this item hangs in (null when detached).
  TMenu* GetParentMenu() const;

 private:
  friend class TMenu;
  void UpdateAction();
  void AttachChild(TMenuItem* Item, int Index);
  std::unique_ptr<TMenuItemImpl> FImpl;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item
  String FCaption;
  String FHint;
  bool FChecked = false;
  bool FRadioItem = false;
  bool FAutoCheck = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FDefault = false;
  Byte FGroupIndex = 0;
  TShortCut FShortCut = 0;
  int FHelpContext = 0;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return FItems; }
  // Finds the item with this shortcut and clicks it when it and its parents are enabled;
  // true when the key was used.
  bool IsShortCut(Word Key, TShiftState Shift);
  TMenuItem* FindItem(TShortCut ShortCut) const;

 protected:
  TMenuItem* FItems;
};

class TMainMenu : public TMenu {
 public:
  // A main menu created on a form becomes the form's menu when the form has none.
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  // Shows the menu at screen coordinates and returns when it closes.
  void Popup(int X, int Y);
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  TNotifyEvent OnPopup;

 private:
  TComponent* FPopupComponent = nullptr;
};
