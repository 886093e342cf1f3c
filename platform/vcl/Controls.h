// The class library's component and control base classes over Qt widgets. No Qt type
// appears here: each control keeps its widget behind TControlImpl (internal/QtBridge.h).
// Properties are P()/SetP(v); events are public std::function members.
#pragma once
#include <functional>
#include <vector>

#include "Graphics.h"
#include "SysTypes.h"
#include "VclTypes.h"
#include "WinTypes.h"

class TWinControl;
class TCustomForm;
class TPopupMenu;
struct TControlImpl;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// Before a control's popup menu shows: MousePos in client coordinates; Handled = true keeps
// the menu closed.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// Owner/Name/Tag. An owner frees the components it owns when it is destroyed; a
// component freed earlier leaves its owner's list.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  TComponent* FindComponent(const String& AName) const;
  // Frees every owned component now (last created first).
  void DestroyComponents();
  bool Destroying() const { return FDestroying; }

 protected:
  bool FDestroying = false;

 private:
  TComponent* FOwner = nullptr;
  String FName;
  int FTag = 0;
  std::vector<TComponent*> FComponents;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int Value);
  void SetTop(int Value);
  void SetWidth(int Value);
  void SetHeight(int Value);
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  virtual int ClientWidth() const;
  virtual int ClientHeight() const;
  virtual void SetClientWidth(int Value);
  virtual void SetClientHeight(int Value);

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and on every parent up to the window, and the window shown.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);

  const String& Hint() const { return FHint; }
  void SetHint(const String& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value) { FParentShowHint = Value; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value) { FPopupMenu = Value; }

  // A control takes its parent's font while ParentFont is set (the default); changing its
  // own font clears ParentFont.
  TFont* Font() const { return FFont; }
  void SetFont(const TFont* Value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor Value);

  // Caption and Text are one text, as in the class library.
  String Caption() const { return GetText(); }
  void SetCaption(const String& Value) { SetText(Value); }
  virtual String Text() const { return GetText(); }
  virtual void SetText(const String& Value);

  virtual void Invalidate();
  virtual void Repaint();  // paints now, even inside a loop that serves no events
  void Refresh() { Repaint(); }
  virtual void Update();
  void BringToFront();
  void SendToBack();
  // The form this control sits on (walking parents), or null.
  TCustomForm* GetParentForm() const;

  // Runs OnClick (and the control's own click action).
  virtual void Click();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseLeave;  // the pointer left the control (also while it is disabled)
  TNotifyEvent OnResize;
  TContextPopupEvent OnContextPopup;

  // Called by the bridge; units do not call these.
  virtual void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void DoMouseMove(TShiftState Shift, int X, int Y);
  virtual void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void DoMouseLeave();
  virtual void DoDblClick();
  // A right click at client (X, Y): OnContextPopup, then the popup menu unless handled (its
  // PopupComponent is this control). False when no menu showed.
  virtual bool DoContextPopup(int X, int Y);
  virtual void DoResize();
  // True for controls whose click comes from the widget itself (buttons, check boxes).
  virtual bool ClicksNatively() const { return false; }
  virtual void FontChanged();
  TControlImpl* Impl() const { return FImpl; }

 protected:
  virtual String GetText() const { return FText; }
  String FText;

 private:
  friend struct TControlImpl;
  TControlImpl* FImpl;
  TWinControl* FParent = nullptr;
  bool FVisible = true;
  bool FEnabled = true;
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TCursor FCursor = crDefault;
  void TakeParentFont();
  TAlign FAlign = alNone;
  int FHelpContext = 0;
  TPopupMenu* FPopupMenu = nullptr;
  TFont* FFont = nullptr;
  bool FParentFont = true;
  bool FFontFromParent = false;
  TColor FColor = clBtnFace;
};

// A control without a window handle of its own (labels, shapes, paint boxes, images).
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
};

// A windowed control: it has a Handle, takes focus and keys, and parents other controls.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window handle of the platform's message queue; allocated on first use.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  // Messages posted to Handle arrive here (on the user-interface thread).
  virtual void WndProc(TMessage& Message);
  // Sends a message at once, as SendMessage would.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }

  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  int TabOrder() const;
  void SetTabOrder(int Value);
  virtual void SetFocus();
  bool Focused() const;
  virtual bool CanFocus() const;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

  // Called by the key router; a control that wants Enter, Esc, Tab or arrows for itself
  // (a memo) says so, so the form's dialog keys leave them alone.
  virtual bool WantsKey(Word Key) const;
  virtual void DoEnter();
  virtual void DoExit();
  void SetEnabled(bool Value) override;
  // Children in tab order (the order they were given their parent, then TabOrder changes).
  std::vector<TWinControl*> TabList() const;
  // The control after (or before) CurControl among this control's windowed descendants in
  // tab order, each container followed by its own children, wrapping round; only controls
  // that can take the focus (and with CheckTabStop, have TabStop). Null when none.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop) const;
  // Gives the focus to FindNextControl's result, if any.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

 protected:
  void SetTabStopDefault(bool Value) { FTabStop = Value; }

 private:
  friend class TControl;
  friend struct TControlImpl;
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabOrder;
  HWND FHandle = nullptr;
  bool FTabStop = false;
};

class TPaintSurface;

// A windowed control that paints itself (panels, group boxes, custom displays). A control of
// its own drawing calls PaintsItself() in its constructor: it gets a plain widget showing a
// backing image, a Canvas drawing into it and Paint() run as a paint box runs OnPaint. The
// protected mouse handlers fire the mouse events; an override calls them for the events.
class TCustomControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
  ~TCustomControl() override;

  TCanvas* Canvas() const;  // null unless PaintsItself() ran
  void Invalidate() override;
  void Repaint() override;

  void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    MouseDown(Button, Shift, X, Y);
  }
  void DoMouseMove(TShiftState Shift, int X, int Y) override { MouseMove(Shift, X, Y); }
  void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    MouseUp(Button, Shift, X, Y);
  }
  void DoMouseLeave() override { MouseLeave(); }

 protected:
  void PaintsItself();
  virtual void Paint() {}
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::DoMouseDown(Button, Shift, X, Y);
  }
  virtual void MouseMove(TShiftState Shift, int X, int Y) { TWinControl::DoMouseMove(Shift, X, Y); }
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::DoMouseUp(Button, Shift, X, Y);
  }
  virtual void MouseLeave() { TWinControl::DoMouseLeave(); }

 private:
  TPaintSurface* FSurface = nullptr;
};
