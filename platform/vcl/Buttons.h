// Bitmap buttons and speed buttons.
#pragma once
#include <memory>

#include "Graphics.h"
#include "StdCtrls.h"

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A button with an optional glyph. Kind sets the caption, ModalResult, Default or Cancel as
// the class library does; bkClose closes the form.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind Value);
  TBitmap* Glyph() const { return FGlyph.get(); }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value) { FLayout = Value; }
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  void Click() override;

 private:
  void GlyphChanged();
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  int FNumGlyphs = 1;
  std::unique_ptr<TBitmap> FGlyph;
};

// A tool button without focus. With a GroupIndex it stays down: clicking an up button puts
// it down (and the others of its group up); clicking a down one puts it up only with
// AllowAllUp. Down set from code fires nothing.
class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  void SetText(const String& Value) override;
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TBitmap* Glyph() const { return FGlyph.get(); }
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  void Click() override;  // the user's click: group rules, then OnClick
  bool ClicksNatively() const override { return true; }

 private:
  void GlyphChanged();
  void Sync();
  int FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FFlat = false;
  int FNumGlyphs = 1;
  std::unique_ptr<TBitmap> FGlyph;
};
