// Paint boxes, images and shapes on real widgets: when OnPaint runs, what the widget
// shows, and canvas drawing between paints (the rubber line drawn from mouse handlers).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include "Forms.h"
#include "GraphCtrls.h"
#include "internal/QtBridge.h"

namespace {

// Runs several event rounds instead of one, so events posted while earlier ones were handled are
// also processed before the next check.
void GctPump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A real mouse event through the widget's event filters, as the window system gives it.
void GctMouse(QWidget* w, QEvent::Type type, Qt::KeyboardModifiers mods, QPoint p) {
  // A press reports the left button as held and a release reports none, while both name the left
  // button as the one that changed.
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, held, mods);
  QApplication::sendEvent(w, &e);
}

// Grabs what the widget shows on screen, not what the canvas holds, and converts it back to a
// TColor for comparison.
TColor GctGrabbedPixel(const TControl* c, int x, int y) {
  const QImage img = vclq::WidgetOf(c)->grab().toImage();
  return vclqt::FromQRgb(img.pixel(x, y));
}

}  // namespace

// OnPaint counts each call and draws a full black background with a red line at y=30. Tests read
// how often it ran from paints, and whether the widget shows it from grabbed pixels.
class GraphicsPaintBox : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(10, 10, 300, 200);
    box = new TPaintBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(5, 5, 120, 60);
    box->OnPaint = [this](TObject* Sender) {
      EXPECT_EQ(Sender, box);
      ++paints;
      TCanvas* c = box->Canvas();
      c->Brush()->SetColor(clBlack);
      c->FillRect(Rect(0, 0, box->Width(), box->Height()));
      c->Pen()->SetColor(clRed);
      c->MoveTo(0, 30);
      // The end point is excluded, so the line covers x 0..Width()-1.
      c->LineTo(box->Width(), 30);
    };
  }
  void TearDown() override {
    // box is created with the form as owner and is never deleted here. The pointer is cleared
    // before the form goes.
    box = nullptr;
    form.reset();
  }
  std::unique_ptr<TForm> form;
  TPaintBox* box = nullptr;
  int paints = 0;
};

TEST_F(GraphicsPaintBox, PaintsOnFirstShowAndWhenAskedButNotOnAMereExpose) {
  GctPump();
  EXPECT_EQ(paints, 0);  // never shown yet
  form->Show();
  GctPump();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(GctGrabbedPixel(box, 10, 30), clRed);

  QWidget* w = vclq::WidgetOf(box);
  // update and repaint only make Qt redraw from what the widget already holds, so OnPaint must not
  // run.
  w->update();
  w->repaint();
  GctPump();
  EXPECT_EQ(paints, 1) << "an expose must not run OnPaint";

  // Both requests merge into one paint, which waits for the next event round.
  box->Invalidate();
  box->Invalidate();
  EXPECT_EQ(paints, 1) << "Invalidate paints later";
  GctPump();
  EXPECT_EQ(paints, 2) << "two Invalidates, one paint";

  // Repaint and Refresh run OnPaint before they return.
  box->Repaint();
  EXPECT_EQ(paints, 3) << "Repaint paints now";
  box->Refresh();
  EXPECT_EQ(paints, 4);

  box->Invalidate();
  box->Update();
  EXPECT_EQ(paints, 5) << "Update carries out a pending Invalidate now";
  GctPump();
  EXPECT_EQ(paints, 5);

  // The new width reaches OnPaint through Width(), so red at x=140 appears only if the canvas clip
  // rect grew to 150.
  box->SetWidth(150);
  GctPump();
  EXPECT_EQ(paints, 6);
  EXPECT_EQ(box->Canvas()->ClipRect(), Rect(0, 0, 150, 60));
  EXPECT_EQ(GctGrabbedPixel(box, 140, 30), clRed);
}

TEST_F(GraphicsPaintBox, HiddenBoxPaintsWhenShownAgain) {
  form->Show();
  GctPump();
  const int before = paints;
  // While hidden, neither Invalidate nor Repaint runs OnPaint. Showing the box again runs it once.
  box->Hide();
  box->Invalidate();
  box->Repaint();
  GctPump();
  EXPECT_EQ(paints, before);
  box->Show();
  GctPump();
  EXPECT_EQ(paints, before + 1);
}

TEST_F(GraphicsPaintBox, MouseHandlersDrawXorLinesThatShowAtOnceAndVanishOnTheNextPaint) {
  int downs = 0;
  box->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    ++downs;
    EXPECT_EQ(b, mbLeft);
    EXPECT_TRUE(s.Contains(ssLeft));
    EXPECT_TRUE(s.Contains(ssCtrl));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 7);
    TCanvas* c = box->Canvas();
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clLime);
    c->MoveTo(x, 0);
    c->LineTo(x, box->Height());
    // The mode is set back to copy because OnPaint reuses this canvas pen and sets only its
    // colour.
    c->Pen()->SetMode(pmCopy);
  };
  form->Show();
  GctPump();
  const int before = paints;
  GctMouse(vclq::WidgetOf(box), QEvent::MouseButtonPress, Qt::ControlModifier, QPoint(40, 7));
  GctMouse(vclq::WidgetOf(box), QEvent::MouseButtonRelease, Qt::ControlModifier, QPoint(40, 7));
  GctPump();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(paints, before);
  EXPECT_EQ(GctGrabbedPixel(box, 40, 5), clLime);           // lime over black
  // Red 0x0000FF XOR lime 0x00FF00 gives 0x00FFFF, with no OnPaint in between.
  EXPECT_EQ(GctGrabbedPixel(box, 40, 30), clRed ^ clLime);  // XOR over the red trace
  box->Invalidate();
  GctPump();
  // OnPaint fills black over the whole box, so the XOR line is gone after the next paint.
  EXPECT_EQ(GctGrabbedPixel(box, 40, 5), clBlack);
}

TEST_F(GraphicsPaintBox, ImageIsClearedToTheParentColourBeforeOnPaint) {
  // OnPaint draws nothing here, so what shows is the background laid down before it runs.
  box->OnPaint = [this](TObject*) { ++paints; };  // draws nothing, as the edit view with no file
  form->SetColor(clTeal);
  form->Show();
  GctPump();
  EXPECT_EQ(GctGrabbedPixel(box, 3, 3), clTeal);
  box->SetColor(clNavy);
  // Setting a colour of its own turns ParentColor off. The background and the canvas brush then
  // follow the box's colour instead of the form's.
  EXPECT_FALSE(box->ParentColor());
  box->Repaint();
  EXPECT_EQ(GctGrabbedPixel(box, 3, 3), clNavy);
  EXPECT_EQ(box->Canvas()->Brush()->Color(), clNavy);
}

TEST(GraphicsShape, DrawsOutlineInThePenAndInsideInTheBrushAndFollowsBrushChanges) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 100, 100);
  form.SetColor(clWhite);
  auto* shape = new TShape(&form);
  shape->SetParent(&form);
  shape->SetBounds(10, 10, 16, 16);
  shape->Brush()->SetColor(clLime);
  form.Show();
  GctPump();
  // The corners (0,0) and (15,15) lie on the outline, and (8,8) lies inside it.
  EXPECT_EQ(GctGrabbedPixel(shape, 0, 0), clBlack);
  EXPECT_EQ(GctGrabbedPixel(shape, 15, 15), clBlack);
  EXPECT_EQ(GctGrabbedPixel(shape, 8, 8), clLime);
  // No repaint is requested: changing the brush colour alone must update what the widget shows.
  shape->Brush()->SetColor(clRed);  // a clip indicator turning red
  GctPump();
  EXPECT_EQ(GctGrabbedPixel(shape, 8, 8), clRed);
  shape->SetShape(stCircle);
  GctPump();
  // The circle leaves the square's corners undrawn, so the form's white shows there.
  EXPECT_EQ(GctGrabbedPixel(shape, 0, 0), clWhite);  // the parent shows around a circle
  EXPECT_EQ(GctGrabbedPixel(shape, 8, 8), clRed);
}

TEST(GraphicsImage, LoadsPicturesFromFilesAndShowsCanvasDrawing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage src(20, 10, QImage::Format_RGB32);
  src.fill(qRgb(0, 0, 255));
  src.setPixel(3, 4, qRgb(255, 0, 0));
  const QString bmp = dir.filePath("about.bmp"), jpg = dir.filePath("about.jpg");
  // The same image is saved twice: BMP keeps pixels exact, and JPG is lossy.
  ASSERT_TRUE(src.save(bmp, "BMP"));
  ASSERT_TRUE(src.save(jpg, "JPG"));

  TForm form(nullptr);
  form.SetBounds(0, 0, 100, 100);
  auto* image = new TImage(&form);
  image->SetParent(&form);
  image->SetBounds(0, 0, 40, 40);
  image->Picture()->LoadFromFile(bmp.toStdString());
  EXPECT_EQ(image->Picture()->Width(), 20);
  EXPECT_EQ(image->Picture()->Height(), 10);
  EXPECT_EQ(image->Canvas()->Pixels(3, 4), clRed);
  EXPECT_EQ(image->Canvas()->Pixels(0, 0), clBlue);
  form.Show();
  GctPump();
  EXPECT_EQ(GctGrabbedPixel(image, 3, 4), clRed);
  // A pixel written on the image's canvas shows on the widget after the event rounds.
  image->Canvas()->SetPixels(5, 5, clYellow);
  GctPump();
  EXPECT_EQ(GctGrabbedPixel(image, 5, 5), clYellow);

  image->Picture()->LoadFromFile(jpg.toStdString());  // the about boxes' picture
  EXPECT_EQ(image->Picture()->Width(), 20);
  const TColor c = image->Canvas()->Pixels(15, 2);
  // Lossy decoding only allows ranges: the blue channel stays high and the red low.
  EXPECT_GT(GetBValue(c), 200);
  EXPECT_LT(GetRValue(c), 60);

  // A missing file throws EFOpenError, while a file that exists but holds no picture throws
  // EInvalidGraphic.
  EXPECT_THROW(image->Picture()->LoadFromFile(dir.filePath("missing.bmp").toStdString()), EFOpenError);
  QFile junk(dir.filePath("junk.bmp"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  EXPECT_THROW(image->Picture()->LoadFromFile(junk.fileName().toStdString()), EInvalidGraphic);
}

TEST(GraphicsBitmap, GrowsWhiteKeepsContentAndDrawsWithTransparency) {
  TBitmap b;
  b.SetSize(4, 3);
  b.Canvas()->SetPixels(1, 1, clRed);
  // Widening from 4 to 6 keeps the old pixels and fills the new columns with white.
  b.SetWidth(6);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(5, 2), clWhite);

  TBitmap thumb;
  thumb.SetSize(3, 3);
  thumb.Canvas()->Brush()->SetColor(clFuchsia);
  thumb.Canvas()->FillRect(Rect(0, 0, 3, 3));
  thumb.Canvas()->SetPixels(1, 1, clLime);
  TBitmap pad;
  pad.SetSize(5, 5);
  pad.Canvas()->Brush()->SetColor(clBlack);
  pad.Canvas()->FillRect(Rect(0, 0, 5, 5));
  // Without transparency, Draw copies every pixel, so the fuchsia border lands at (1,1).
  pad.Canvas()->Draw(1, 1, &thumb);
  EXPECT_EQ(pad.Canvas()->Pixels(1, 1), clFuchsia);
  EXPECT_EQ(pad.Canvas()->Pixels(2, 2), clLime);
  thumb.SetTransparent(true);  // bottom-left pixel is the key
  EXPECT_EQ(thumb.TransparentColor(), clFuchsia);
  pad.Canvas()->Brush()->SetColor(clBlack);
  pad.Canvas()->FillRect(Rect(0, 0, 5, 5));
  pad.Canvas()->Draw(1, 1, &thumb);
  EXPECT_EQ(pad.Canvas()->Pixels(1, 1), clBlack);
  EXPECT_EQ(pad.Canvas()->Pixels(2, 2), clLime);

  TBitmap copy;
  // Assign stores its own pixels, so later writes to pad do not show in copy.
  copy.Assign(&pad);
  pad.Canvas()->SetPixels(2, 2, clWhite);
  EXPECT_EQ(copy.Canvas()->Pixels(2, 2), clLime) << "Assign stores a copy";
}
