// The pictures the window shows, drawn in code: the slider's track and its three thumbs, and
// the glyphs of the tool and transport buttons.
#include "U_Brisona2Main.h"

namespace {

// Sizes the bitmap and paints the rectangle from (0,0) to (W,H) in C. Every picture here starts
// from this call, so none of the bitmap's earlier content shows through.
void PicFill(TBitmap* B, int W, int H, TColor C) {
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(C);
  B->Canvas()->FillRect(TRect{0, 0, W, H});
}

// A raised thumb with a grip line down its middle.
void PicThumb(TBitmap* B, TColor Face, TColor Grip) {
  // The thumb is 12 by 25 pixels, so its outline runs along x 0 and 11 and along y 0 and 24.
  PicFill(B, 12, 25, Face);
  TCanvas* c = B->Canvas();
  // White on the left and top edges and gray on the right and bottom make the face look raised;
  // the track's groove uses the opposite order to look sunken.
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, 24);
  c->LineTo(0, 0);
  c->LineTo(11, 0);
  c->Pen()->SetColor(clGray);
  c->LineTo(11, 24);
  c->LineTo(0, 24);
  // The grip is two pixel columns, x 5 and 6, running from y 5 to 20, which sits in the middle of
  // the 12-pixel-wide face.
  c->Pen()->SetColor(Grip);
  c->MoveTo(5, 5);
  c->LineTo(5, 20);
  c->MoveTo(6, 5);
  c->LineTo(6, 20);
}

// The pen and the brush take the same colour, so the polygon's outline matches its fill. The
// initializer list is copied into the vector that the canvas's Polygon takes.
void PicPolygon(TCanvas* C, std::initializer_list<TPoint> P, TColor Col) {
  C->Pen()->SetColor(Col);
  C->Brush()->SetColor(Col);
  C->Polygon(std::vector<TPoint>(P));
}

// Fills with the brush only and draws no outline; L,T to R,B are the bar's corners.
void PicBar(TCanvas* C, int L, int T, int R, int B, TColor Col) {
  C->Brush()->SetColor(Col);
  C->FillRect(TRect{L, T, R, B});
}

// One value per picture. A value can serve more than one button: Open, Close, Play, Pause and Stop
// each go on two buttons in DrawPictures.
enum class Glyph {
  Open,
  Close,
  Decode,
  Eq,
  Encode,
  List,
  Play,
  Pause,
  Stop,
  Rewind,
  Prev,
  Next,
  Lock,
  Unlock,
  Save,
  Add,
  Remove,
  Hide
};

// Drawn aside and assigned, so that the button takes the finished picture.
void PicGlyphDraw(TBitmap* B, Glyph G);

void PicGlyph(TBitmap* Into, Glyph G) {
  TBitmap b;
  PicGlyphDraw(&b, G);
  Into->Assign(&b);
}

void PicGlyphDraw(TBitmap* B, Glyph G) {
  // Every glyph is 16 by 16 on the button-face colour, so the parts left unpainted blend into the
  // button.
  PicFill(B, 16, 16, clBtnFace);
  TCanvas* c = B->Canvas();
  switch (G) {
    case Glyph::Open:
      PicPolygon(c, {{1, 4}, {6, 4}, {7, 6}, {14, 6}, {14, 13}, {1, 13}}, clOlive);
      break;
    case Glyph::Close:
      // Close is a maroon X made of two 2-pixel diagonals, (3,3) to (13,13) and (13,3) to (3,13).
      c->Pen()->SetColor(clMaroon);
      c->Pen()->SetWidth(2);
      c->MoveTo(3, 3);
      c->LineTo(13, 13);
      c->MoveTo(13, 3);
      c->LineTo(3, 13);
      break;
    case Glyph::Decode:
    case Glyph::Encode: {
      // Decode and Encode share one shape, a bar and a right-pointing arrow, and differ only in
      // colour: navy for Decode and green for Encode.
      const TColor a = G == Glyph::Decode ? clNavy : clGreen;
      PicBar(c, 1, 3, 6, 13, a);
      PicPolygon(c, {{7, 5}, {11, 5}, {11, 2}, {15, 8}, {11, 14}, {11, 11}, {7, 11}}, a);
      break;
    }
    case Glyph::Eq:
      // Five 2-pixel teal bars at x = 1, 4, 7, 10 and 13, all ending at y 14. Each top is 14 -
      // (7k+4)%12. For k=0..4 that gives tops 10, 3, 8, 13 and 6, so the bars are 4, 11, 6, 1 and
      // 8 pixels tall.
      for (int k = 0; k < 5; ++k) PicBar(c, 1 + k * 3, 14 - (k * 7 + 4) % 12, 3 + k * 3, 14, clTeal);
      break;
    case Glyph::List:
    case Glyph::Hide:
      // List and Hide are four 1-pixel stripes at y 3, 6, 9 and 12, from x 2 to 14. They are navy
      // for List and gray for Hide.
      for (int k = 0; k < 4; ++k) PicBar(c, 2, 3 + k * 3, 14, 4 + k * 3, G == Glyph::List ? clNavy : clGray);
      break;
    case Glyph::Play:
      PicPolygon(c, {{4, 2}, {13, 8}, {4, 14}}, clGreen);
      break;
    case Glyph::Pause:
      PicBar(c, 4, 3, 7, 14, clNavy);
      PicBar(c, 9, 3, 12, 14, clNavy);
      break;
    case Glyph::Stop:
      PicBar(c, 3, 3, 13, 13, clMaroon);
      break;
    case Glyph::Rewind:
    case Glyph::Prev:
      // Rewind and Prev draw the same two left-pointing triangles, which meet at x 8.
      PicPolygon(c, {{8, 2}, {1, 8}, {8, 14}}, clNavy);
      PicPolygon(c, {{15, 2}, {8, 8}, {15, 14}}, clNavy);
      break;
    case Glyph::Next:
      // The mirror image of Rewind and Prev: two right-pointing triangles.
      PicPolygon(c, {{1, 2}, {8, 8}, {1, 14}}, clNavy);
      PicPolygon(c, {{8, 2}, {15, 8}, {8, 14}}, clNavy);
      break;
    case Glyph::Lock:
    case Glyph::Unlock:
      // An olive body with a black shackle that rises from (5,7) to y 3 and crosses to x 11. Lock
      // brings the shackle back down to the body at y 7. Unlock stops it at y 5, leaving a gap.
      PicBar(c, 3, 7, 13, 15, clOlive);
      c->Pen()->SetColor(clBlack);
      c->Pen()->SetWidth(2);
      c->MoveTo(5, 7);
      c->LineTo(5, 3);
      c->LineTo(11, 3);
      c->LineTo(11, G == Glyph::Lock ? 7 : 5);
      break;
    case Glyph::Save:
      // A navy square with a white strip across its top half.
      PicBar(c, 2, 2, 14, 14, clNavy);
      PicBar(c, 4, 2, 12, 7, clWhite);
      break;
    case Glyph::Add:
      // Add is a plus made of two crossing 2-pixel bars. Remove, below, is the horizontal bar
      // alone, in maroon.
      PicBar(c, 7, 2, 9, 14, clGreen);
      PicBar(c, 2, 7, 14, 9, clGreen);
      break;
    case Glyph::Remove:
      PicBar(c, 2, 7, 14, 9, clMaroon);
      break;
  }
}

}  // namespace

void TMainForm1::DrawPictures() {
  // The track: a sunken groove with a tick every tenth of the way.
  TBitmap* t = TrkImg1->Picture()->Bitmap();
  // The track is 340 by 27. The black groove fills x 6 to 334 and y 11 to 16. The gray top and
  // left edges, drawn before the white bottom and right, make it look sunken.
  PicFill(t, 340, 27, clBtnFace);
  TCanvas* c = t->Canvas();
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{6, 11, 334, 16});
  c->Pen()->SetColor(clGray);
  c->MoveTo(5, 16);
  c->LineTo(5, 10);
  c->LineTo(335, 10);
  c->Pen()->SetColor(clWhite);
  c->LineTo(335, 16);
  c->LineTo(5, 16);
  c->Pen()->SetColor(clGray);
  for (int k = 0; k <= 10; ++k) {
    // The tick position multiplies before it divides, so rounding stays under a pixel. k=1 gives
    // 6+328/10 = 38, k=5 gives 6+1640/10 = 170, and k=10 gives 334. The first and last ticks land
    // on the groove's ends.
    const int x = 6 + k * 328 / 10;
    c->MoveTo(x, 20);
    c->LineTo(x, 25);
  }
  TrkImg1->Picture()->Assign(t);
  // All three thumbs have the same shape and differ only in face and grip colour.
  PicThumb(ThmbImg1->Picture()->Bitmap(), clSilver, clGray);
  PicThumb(ThmbClkImg1->Picture()->Bitmap(), clGray, clBlack);
  PicThumb(ThmbHLImg1->Picture()->Bitmap(), clAqua, clNavy);

  // Pairs each speed button with its glyph. The same glyph can appear twice, as Open does for
  // OpenSpdBtn1 and PlayLstOpenSpdBtn1.
  const std::pair<TSpeedButton*, Glyph> speeds[] = {
      {OpenSpdBtn1, Glyph::Open},        {CloseSpdBtn1, Glyph::Close},
      {DecSpdBtn1, Glyph::Decode},       {EqSpdBtn1, Glyph::Eq},
      {EncSpdBtn1, Glyph::Encode},       {ShowPlaySpdBtn1, Glyph::List},
      {PlayLstOpenSpdBtn1, Glyph::Open}, {PlyLstCloseSpdBtn1, Glyph::Close},
      {PlyLstSaveSpdBtn1, Glyph::Save},  {PlyLstAddSpdBtn1, Glyph::Add},
      {PlyLstDelSpdBtn1, Glyph::Remove}, {HidePlaySpdBtn1, Glyph::Hide}};
  // Each button gets its own freshly drawn glyph through PicGlyph.
  for (const auto& [b, g] : speeds) PicGlyph(b->Glyph(), g);
  // The bit buttons are a separate table because they are a different button type; their glyphs
  // are drawn the same way.
  const std::pair<TBitBtn*, Glyph> bits[] = {
      {RewBitBtn1, Glyph::Rewind},      {PlayBitBtn1, Glyph::Play},      {PauseBitBtn1, Glyph::Pause},
      {StopBitBtn1, Glyph::Stop},       {PlyLstPrvBitBtn1, Glyph::Prev}, {PlyLstPlyBitBtn1, Glyph::Play},
      {PlyLstPseBitBtn1, Glyph::Pause}, {PlyLstStpBitBtn1, Glyph::Stop}, {PlyLstNxtBitBtn1, Glyph::Next},
      {LockBitBtn1, Glyph::Lock},       {UnlockBitBtn1, Glyph::Unlock}};
  for (const auto& [b, g] : bits) PicGlyph(b->Glyph(), g);
}

void TMainForm1::WireHandlers() {
  // Turns a member function into a handler that calls it on this form with the sender. The same
  // helper serves every click, timer and change event below.
  const auto on = [this](auto Method) { return [this, Method](TObject* s) { (this->*Method)(s); }; };
  // The chained assignment gives a menu item and its button one and the same handler.
  OpenMp31->OnClick = OpenSpdBtn1->OnClick = on(&TMainForm1::OpenSpdBtn1Click);
  CloseMp31->OnClick = CloseSpdBtn1->OnClick = on(&TMainForm1::CloseSpdBtn1Click);
  DecodetoFile1->OnClick = DecSpdBtn1->OnClick = on(&TMainForm1::DecSpdBtn1Click);
  EncSpdBtn1->OnClick = on(&TMainForm1::EncSpdBtn1Click);
  EqSpdBtn1->OnClick = on(&TMainForm1::EqSpdBtn1Click);
  Exit1->OnClick = on(&TMainForm1::Exit1Click);
  FileInfo1->OnClick = on(&TMainForm1::FileInfo1Click);
  TagInfo1->OnClick = on(&TMainForm1::TagInfo1Click);
  ShowPlay1->OnClick = ShowPlaySpdBtn1->OnClick = on(&TMainForm1::ShowPlaySpdBtn1Click);
  HidePlay1->OnClick = HidePlaySpdBtn1->OnClick = on(&TMainForm1::HidePlaySpdBtn1Click);
  OpenPlaylist1->OnClick = PlayLstOpenSpdBtn1->OnClick = on(&TMainForm1::PlayLstOpenSpdBtn1Click);
  ClosePlaylist1->OnClick = PlyLstCloseSpdBtn1->OnClick = on(&TMainForm1::PlyLstCloseSpdBtn1Click);
  SavePlaylist1->OnClick = PlyLstSaveSpdBtn1->OnClick = on(&TMainForm1::PlyLstSaveSpdBtn1Click);
  AddSong1->OnClick = PlyLstAddSpdBtn1->OnClick = on(&TMainForm1::PlyLstAddSpdBtn1Click);
  DeleteSong1->OnClick = PlyLstDelSpdBtn1->OnClick = on(&TMainForm1::PlyLstDelSpdBtn1Click);
  PlayListPlay1->OnClick = PlyLstPlyBitBtn1->OnClick = on(&TMainForm1::PlyLstPlyBitBtn1Click);
  PlayListStop1->OnClick = PlyLstStpBitBtn1->OnClick = on(&TMainForm1::PlyLstStpBitBtn1Click);
  PlayListPause1->OnClick = PlyLstPseBitBtn1->OnClick = on(&TMainForm1::PlyLstPseBitBtn1Click);
  PlayListNext1->OnClick = PlyLstNxtBitBtn1->OnClick = on(&TMainForm1::PlyLstNxtBitBtn1Click);
  PlayListPrev1->OnClick = PlyLstPrvBitBtn1->OnClick = on(&TMainForm1::PlyLstPrvBitBtn1Click);
  SaveLastOpen1->OnClick = on(&TMainForm1::SaveLastOpen1Click);
  SaveEqSettings1->OnClick = on(&TMainForm1::SaveEqSettings1Click);
  UseXPStyle1->OnClick = on(&TMainForm1::UseXPStyle1Click);
  About1->OnClick = on(&TMainForm1::About1Click);
  PlayBitBtn1->OnClick = on(&TMainForm1::PlayBitBtn1Click);
  StopBitBtn1->OnClick = on(&TMainForm1::StopBitBtn1Click);
  PauseBitBtn1->OnClick = on(&TMainForm1::PauseBitBtn1Click);
  RewBitBtn1->OnClick = on(&TMainForm1::RewBitBtn1Click);
  Timer1->OnTimer = on(&TMainForm1::Timer1Timer);
  // Each of the seven equalizer sliders captures its own i by value, so a change reports its own
  // band to EqBandChange.
  for (int i = 0; i < 7; ++i) EqSlider(i)->OnChange = [this, i](TObject*) { EqBandChange(i); };
  TrkBrLG->OnChange = on(&TMainForm1::TrkBrLGChange);
  TrkBrRG->OnChange = on(&TMainForm1::TrkBrRGChange);
  LockBitBtn1->OnClick = on(&TMainForm1::LockBitBtn1Click);
  UnlockBitBtn1->OnClick = on(&TMainForm1::UnlockBitBtn1Click);
  RstEq->OnClick = on(&TMainForm1::RstEqClick);
  RestoreEq->OnClick = on(&TMainForm1::RestoreEqClick);
  PlyLstSortRGrp1->OnClick = on(&TMainForm1::PlyLstSortRGrp1Click);
  PlyLstSrtSelCmbBx1->OnClick = on(&TMainForm1::PlyLstSrtSelCmbBx1Click);
  PlyLstItmLstBx1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PlyLstItmLstBx1MouseDown(s, b, sh, x, y);
  };
  PlyLstItmLstBx1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PlyLstItmLstBx1MouseUp(s, b, sh, x, y);
  };
  // The queue pulls decoded audio through FillFromDecoder, whose first argument is ignored. That
  // function returns 0 when it has no decoder or the decoder fails.
  Queue.OnFill = [this](char* Buff, Integer MaxBytes) { return FillFromDecoder(0, Buff, MaxBytes); };
  // CloseAudioOut acts only while the device is open.
  Queue.OnWriteFailed = [this] { CloseAudioOut(); };
  Queue.OnError = [](const String& Text) {
    // The queue's write failure reads as the player has always said it.
    MessageDlg(Text == "Wav Out Write Error" ? String("Audio write error") : Text, mtError, {mbOK}, 0);
  };
}
