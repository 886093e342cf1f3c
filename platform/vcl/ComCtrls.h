// Progress bars and status bars (track bars and up-down spinners come with Sliders.h).
#pragma once
#include <memory>
#include <vector>

#include "Controls.h"
#if __has_include("Sliders.h")
#include "Sliders.h"
#endif

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int Position() const { return FPosition; }
  void SetPosition(int Value);  // kept within Min..Max
  int Step() const { return FStep; }
  void SetStep(int Value) { FStep = Value; }
  void StepIt();  // wraps to Min past Max, as the common control does
  void StepBy(int Delta);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool Value) { FSmooth = Value; }
  TProgressBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation Value);

 private:
  void Sync();
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FStep = 10;
  bool FSmooth = false;
  TProgressBarOrientation FOrientation = pbHorizontal;
};

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusBar;

class TStatusPanel : public TObject {
 public:
  const String& Text() const { return FText; }
  void SetText(const String& Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel Value);
  int Index() const { return FIndex; }

 private:
  friend class TStatusPanels;
  friend class TStatusBar;
  TStatusBar* FBar = nullptr;
  int FIndex = 0;
  String FText;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
};

class TStatusPanels : public TObject {
 public:
  TStatusPanel* Add();
  int Count() const { return static_cast<int>(FPanels.size()); }
  TStatusPanel* Items(int Index) const { return FPanels.at(static_cast<size_t>(Index)).get(); }
  TStatusPanel* operator[](int Index) const { return Items(Index); }
  void Clear();

 private:
  friend class TStatusBar;
  TStatusBar* FBar = nullptr;
  std::vector<std::unique_ptr<TStatusPanel>> FPanels;
};

// Aligned to the bottom by default; each panel as wide as its Width, or as its text needs
// in the font shown here when that is wider; the last one taking what is left.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  TStatusPanels* Panels() const { return FPanels.get(); }
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool Value);
  const String& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const String& Value);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value) { FSizeGrip = Value; }
  void PanelsChanged();  // the panels call it
  void DoResize() override;

 private:
  std::unique_ptr<TStatusPanels> FPanels;
  struct Labels;
  std::unique_ptr<Labels> FLabels;
  bool FSimplePanel = false;
  bool FSizeGrip = true;
  String FSimpleText;
};
