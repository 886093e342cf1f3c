// Menus on QMenuBar, QMenu and QAction. Shortcuts are not registered with Qt: the key
// router asks the form's menu (IsShortCut), so a disabled item never runs and the key then
// goes on to the focused control, as the class library has it. The shortcut's text is shown
// after a tab in the item's text.
#include "Menus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <cctype>

#include "Forms.h"
#include "internal/QtBridge.h"
#include "FalseWarnings.h"

// Holds one item's Qt objects. The action always exists, a submenu appears with the first child,
// and only a main menu's root gets a bar. QPointer reads null once Qt has deleted the object.
struct TMenuItemImpl {
  QPointer<QAction> Action;
  QPointer<QMenu> SubMenu;
  QPointer<QMenuBar> Bar;  // the root item of a main menu
};

namespace vclq {
QMenuBar* MenuBarOf(TMainMenu* Menu) { return Menu ? Menu->Items()->Impl()->Bar.data() : nullptr; }
QAction* MenuActionOf(TMenuItem* Item) { return Item ? Item->Impl()->Action.data() : nullptr; }
TMenuItem* MenuItemOf(const QObject* ActionOrMenu) {
  // Reads the pointer stored under "kvMenuItem" on every item's action and on its submenu.
  return ActionOrMenu ? static_cast<TMenuItem*>(ActionOrMenu->property("kvMenuItem").value<void*>()) : nullptr;
}
}  // namespace vclq

namespace {

struct MenuKeyName {
  Word Key;
  const char* Name;
};
// Shared by MenuKeyText, which names a key from it, and TextToShortCut, which reads a name back.
const MenuKeyName kMenuKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},    {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},
    {VK_HOME, "Home"},  {VK_LEFT, "Left"},  {VK_UP, "Up"},       {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},  {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

String MenuKeyText(Word key) {
  // Virtual-key codes for letters and digits equal their uppercase characters, so the code is its
  // own text.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return String(1, static_cast<char>(key));
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
  KV_FALSE_WARNINGS_END
  for (const auto& n : kMenuKeyNames) {
    if (n.Key == key) return n.Name;
  }
  return "";
}

bool MenuSameText(const String& a, const char* b) {
  const String bs(b);
  // Compares ASCII letters without case, so "CTRL" and "ctrl" both match "Ctrl".
  if (a.size() != bs.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(bs[i]))) return false;
  }
  return true;
}

}  // namespace

TShortCut ShortCut(Word Key, TShiftState Shift) {
  // Bits 0x1000 and up are kept for the modifier flags, so a key that uses them cannot be encoded.
  // Example: 'N' with ssCtrl gives 0x4E | 0x4000 = 0x404E.
  if (Key & 0xF000) return 0;
  TShortCut s = Key;
  if (Shift.Contains(ssShift)) s |= scShift;
  if (Shift.Contains(ssCtrl)) s |= scCtrl;
  if (Shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

TShortCut TextToShortCut(const String& Text) {
  TShortCut mods = 0;
  String rest = Text;
  for (;;) {
    const auto plus = rest.find('+');
    // Stops when no '+' is left or the only one is the last character; what remains is the key
    // name.
    if (plus == String::npos || plus == rest.size() - 1) break;
    const String part = rest.substr(0, plus);
    if (MenuSameText(part, "Ctrl")) {
      mods |= scCtrl;
    } else if (MenuSameText(part, "Shift")) {
      mods |= scShift;
    } else if (MenuSameText(part, "Alt")) {
      mods |= scAlt;
    } else {
      return 0;
    }
    rest = rest.substr(plus + 1);
  }
  if (rest.size() == 1) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return mods | static_cast<Word>(c);
  }
  // Example: "ctrl+shift+f3" sets Ctrl and Shift and leaves "f3", which matches here as VK_F3 |
  // 0x6000.
  for (int f = 1; f <= 12; ++f) {
    KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
    if (MenuSameText(rest, ("F" + std::to_string(f)).c_str())) return mods | static_cast<Word>(VK_F1 + f - 1);
    KV_FALSE_WARNINGS_END
  }
  for (const auto& n : kMenuKeyNames) {
    if (MenuSameText(rest, n.Name)) return mods | n.Key;
  }
  return 0;
}

String ShortCutToText(TShortCut s) {
  // The low 12 bits hold the key; modifiers are always written in the order Shift, Ctrl, Alt.
  const String key = MenuKeyText(static_cast<Word>(s & 0x0FFF));
  // A key without a name gives "" even when modifiers are set.
  if (key.empty()) return "";
  String out;
  if (s & scShift) out += "Shift+";
  if (s & scCtrl) out += "Ctrl+";
  if (s & scAlt) out += "Alt+";
  return out + key;
}

String StripHotkey(const String& Text) {
  String out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '&') {
      // "Save && &Exit" becomes "Save & Exit", and a lone '&' at the end is dropped too.
      if (i + 1 < Text.size() && Text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += Text[i];
  }
  return out;
}

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FImpl(new TMenuItemImpl) {
  auto* a = new QAction;
  FImpl->Action = a;
  a->setProperty("kvMenuItem", QVariant::fromValue(static_cast<void*>(this)));
  QObject::connect(a, &QAction::triggered, a, [this](bool) {
    // Qt toggles a checkable action by itself; the class library leaves Checked alone.
    UpdateAction();
    Click();
  });
  QObject::connect(a, &QAction::hovered, a, [this] {
    // Only the part of the hint before the first '|' is shown; a hint without '|' is shown whole.
    if (Application) Application->SetHint(FHint.substr(0, FHint.find('|')));
  });
}

TMenuItem::~TMenuItem() {
  FDestroying = true;
  while (!FItems.empty()) delete FItems.back();
  if (FParent) FParent->Remove(this);
  delete FImpl->Action.data();
  delete FImpl->SubMenu.data();
  delete FImpl->Bar.data();
}

void TMenuItem::UpdateAction() {
  QAction* a = FImpl->Action;
  if (!a) return;
  // Blocked so setChecked and the other setters emit no signals while the action is rebuilt.
  const QSignalBlocker block(a);
  if (FCaption == "-") {
    a->setSeparator(true);
    return;
  }
  a->setSeparator(false);
  QString text = vclq::QStr(FCaption);
  if (FShortCut) text += QLatin1Char('\t') + vclq::QStr(ShortCutToText(FShortCut));
  a->setText(text);
  a->setCheckable(FChecked || FRadioItem || FAutoCheck);
  a->setChecked(FChecked);
  a->setEnabled(FEnabled);
  a->setVisible(FVisible);
  QFont f = a->font();
  f.setBold(FDefault);
  a->setFont(f);
}

void TMenuItem::SetCaption(const String& Value) {
  FCaption = Value;
  UpdateAction();
}

void TMenuItem::SetChecked(bool Value) {
  FChecked = Value;
  // Only radio siblings under the same parent with the same GroupIndex are cleared, and their
  // OnClick does not run.
  if (Value && FRadioItem && FParent) {
    for (TMenuItem* sib : FParent->FItems) {
      if (sib != this && sib->FRadioItem && sib->FGroupIndex == FGroupIndex && sib->FChecked) {
        sib->FChecked = false;
        sib->UpdateAction();
      }
    }
  }
  UpdateAction();
}

void TMenuItem::SetRadioItem(bool Value) {
  FRadioItem = Value;
  UpdateAction();
}

void TMenuItem::SetShortCut(TShortCut Value) {
  FShortCut = Value;
  UpdateAction();
}

void TMenuItem::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateAction();
  // The submenu follows this setting, so the children of a disabled item cannot be opened.
  if (FImpl->SubMenu) FImpl->SubMenu->setEnabled(Value);
}

void TMenuItem::SetVisible(bool Value) {
  FVisible = Value;
  UpdateAction();
}

void TMenuItem::SetDefault(bool Value) {
  FDefault = Value;
  UpdateAction();
}

void TMenuItem::AttachChild(TMenuItem* Item, int Index) {
  QWidget* container = nullptr;
  // A main menu's root puts its children straight into its bar. Any other item makes its submenu
  // on the first child and hangs it on its own action.
  if (FImpl->Bar) {
    container = FImpl->Bar;
  } else {
    if (!FImpl->SubMenu) {
      FImpl->SubMenu = new QMenu;
      FImpl->SubMenu->setEnabled(FEnabled);
      FImpl->SubMenu->setProperty("kvMenuItem", QVariant::fromValue(static_cast<void*>(this)));
      if (FImpl->Action) FImpl->Action->setMenu(FImpl->SubMenu);
    }
    container = FImpl->SubMenu;
  }
  QAction* before = nullptr;
  // Insert has already put Item in FItems, so its next sibling is at Index + 1. Inserting at 1
  // among three items places the action before the action of FItems[2]; with no next sibling the
  // action is appended.
  if (Index + 1 < Count()) before = FItems[static_cast<size_t>(Index) + 1]->FImpl->Action;
  container->insertAction(before, Item->FImpl->Action);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  // A null item or one that already has a parent is ignored. Index is clamped, so -5 inserts first
  // and 99 appends.
  if (!Item || Item->FParent) return;
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  AttachChild(Item, Index);
}

void TMenuItem::Delete(int Index) { Remove(Items(Index)); }

void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
  // The item stays alive; only its action leaves this item's bar or submenu.
  if (Item->FImpl->Action) {
    if (FImpl->Bar) FImpl->Bar->removeAction(Item->FImpl->Action);
    if (FImpl->SubMenu) FImpl->SubMenu->removeAction(Item->FImpl->Action);
  }
}

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(const String& ACaption) const {
  // "E&xit" finds an item captioned "&Exit" because both sides are stripped. The comparison is
  // case-sensitive and the first match wins.
  const String want = StripHotkey(ACaption);
  for (TMenuItem* i : FItems) {
    if (StripHotkey(i->FCaption) == want) return i;
  }
  return nullptr;
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  // The toggle comes first, so OnClick sees the new Checked value.
  if (FAutoCheck) SetChecked(!FChecked);
  if (OnClick) OnClick(this);
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->FParent) i = i->FParent;
  // Only a menu's root has FMenu set, so a subtree that hangs in no menu gives null.
  return i->FMenu;
}

// ---------------------------------------------------------------- TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() {
  FDestroying = true;
  delete FItems;
}

TMenuItem* TMenu::FindItem(TShortCut Short) const {
  // Each item is checked before its children, and the first match in that order wins.
  std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* parent) -> TMenuItem* {
    for (int i = 0; i < parent->Count(); ++i) {
      TMenuItem* item = parent->Items(i);
      if (item->ShortCut() == Short) return item;
      if (TMenuItem* inner = find(item)) return inner;
    }
    return nullptr;
  };
  // A zero shortcut never matches, so items without a shortcut are never found.
  return Short ? find(FItems) : nullptr;
}

bool TMenu::IsShortCut(Word Key, TShiftState Shift) {
  TMenuItem* item = FindItem(ShortCut(Key, Shift));
  if (!item) return false;
  std::vector<TMenuItem*> chain;
  // Runs from the item up to, but not including, the root.
  for (TMenuItem* i = item; i && i != FItems; i = i->Parent()) chain.push_back(i);
  // Parents are "opened" (clicked) first; a disabled one stops the shortcut.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(*it)->Enabled()) return false;
    if (*it != item) {
      if ((*it)->OnClick) (*it)->OnClick(*it);
    }
  }
  // When an invisible item declines the key, its parents' OnClick handlers have already run.
  if (!item->Visible()) return false;
  item->Click();
  return true;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {
  FItems->Impl()->Bar = new QMenuBar;
  // A non-native bar stays inside the window instead of moving to a system menu bar.
  FItems->Impl()->Bar->setNativeMenuBar(false);
  if (auto* form = dynamic_cast<TCustomForm*>(AOwner); form && !form->Menu()) form->SetMenu(this);
}

TMainMenu::~TMainMenu() {
  if (auto* form = dynamic_cast<TCustomForm*>(Owner()); form && form->Menu() == this) form->SetMenu(nullptr);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::Popup(int X, int Y) {
  if (OnPopup) OnPopup(this);
  // addAction does not take ownership, so the shared actions outlive this temporary menu; exec
  // returns when the menu closes.
  QMenu menu;
  for (int i = 0; i < FItems->Count(); ++i) menu.addAction(FItems->Items(i)->Impl()->Action);
  menu.exec(QPoint(X, Y));
}
