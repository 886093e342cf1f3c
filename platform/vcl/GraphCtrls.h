// Graphic controls: paint boxes and images with a backing image, shapes and bevels.
//
// A paint box keeps what its canvas drew, whenever that was (mouse handlers draw XOR
// lines between paints). OnPaint runs only when the unit asks (Invalidate: once, soon;
// Repaint/Refresh: now), after a resize and when the box is shown, never because the
// toolkit exposed the widget; before OnPaint the image is cleared to the box's colour
// (its parent's while ParentColor is set), as the parent's erase does in the class library.
#pragma once
#include <functional>
#include <memory>

#include "Controls.h"
#include "Graphics.h"

// The backing image of a control that paints itself (paint boxes; custom controls may
// use it too). The image is shown on the control's widget; Paint runs on Invalidate
// (once, from the event loop), Repaint (now), resize and show, after the image was
// cleared to Background(). Create it after the control has its widget.
class TPaintSurface {
 public:
  TPaintSurface(TControl* Control, std::function<void()> Paint, std::function<TColor()> Background);
  ~TPaintSurface();
  TPaintSurface(const TPaintSurface&) = delete;
  TPaintSurface& operator=(const TPaintSurface&) = delete;

  TCanvas* Canvas() const;
  void Invalidate();
  void Repaint();
  // Carries out a pending Invalidate now.
  void Update();

  struct Impl;

 private:
  std::unique_ptr<Impl> F;
};

class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  ~TPaintBox() override;

  TCanvas* Canvas() const;
  // The colour painted before OnPaint; setting it clears ParentColor.
  void SetColor(TColor Value) override;
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value) { FParentColor = Value; }

  void Invalidate() override;
  void Repaint() override;
  void Update() override;

  TNotifyEvent OnPaint;

 private:
  std::unique_ptr<TPaintSurface> FSurface;
  bool FParentColor = true;
};

// A picture shown at the top-left (or centred, or stretched to the control). Its canvas
// is the picture's bitmap, which takes the control's size when it was empty.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() const { return FPicture.get(); }
  TCanvas* Canvas() const;
  bool Stretch() const { return FStretch; }
  void SetStretch(bool v);
  bool Center() const { return FCenter; }
  void SetCenter(bool v);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool v);
  // Leaves out the picture's transparent colour (its bottom-left pixel by default).
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);

  void Invalidate() override;
  void Repaint() override;

 private:
  void PictureChanged();
  std::unique_ptr<TPicture> FPicture;
  bool FStretch = false;
  bool FCenter = false;
  bool FProportional = false;
  bool FTransparent = false;
  bool FAutoSize = false;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// Drawn as the class library draws it: outline in Pen, inside in Brush, within the bounds.
class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;

  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType v);
  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }

  void Invalidate() override;
  void Repaint() override;

  // Bridge side: draws the shape into an image of the control's size.
  void PaintTo(TCanvas& Canvas) const;

 private:
  TShapeType FShape = stRectangle;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle v);
  void PaintTo(TCanvas& Canvas) const;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};
