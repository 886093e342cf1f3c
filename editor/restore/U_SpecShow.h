// The spectrogram window: each pixel column of a display is the magnitude spectrum of N
// frames, the next column one frame later; a scroll bar pages through the selection one
// display width at a time, a track bar sets the sensitivity, and a click reports the frame,
// the window, the band and the magnitude. It reads the working stream at its own offsets and
// never moves the stream's position, so playback reading it goes on unchanged.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "Sliders.h"
#include "SpectrumColumns.h"
#include "StdCtrls.h"
#include "Streams.h"

class TSpecShow1 : public TForm {
 public:
  explicit TSpecShow1(TComponent* Owner);
  ~TSpecShow1() override;

  TPanel* SpecPnlCh1;
  TPaintBox* PntBxCh1;
  TPanel* SpecPnlCh2;
  TPaintBox* PntBxCh2;
  TStaticText* StaticText1;
  TStaticText* StaticText2;
  TStaticText* StaticText3;
  TStaticText* StaticText4;
  TStaticText* StaticText5;
  TStaticText* StaticText6;
  TStaticText* StaticText7;
  TStaticText* StaticText8;
  TStaticText* StaticText9;
  TStaticText* StaticText10;
  TStaticText* StaticText11;
  TStaticText* StaticText12;
  TStaticText* StaticText15;
  TScrollBar* SpecDlgHScrlBr1;
  TStaticText* StaticText16;
  TTrackBar* SensTrkBr;
  TStaticText* StaticText18;
  TStaticText* StaticText17;
  TStaticText* StaticText14;
  TStaticText* StaticText13;
  TButton* OKBtn;

  bool gInitSuccessful = false;
  Word gNumChans = 0;
  Word gCh1 = 0;
  Word gCh2 = 0;
  Integer gChan = 2;
  Word gFFTSize = 512;
  Cardinal gSampleRate = 44100;
  Word grdType = S16;
  Word gBlockAlign = 4;
  TMemoryStream* gInpStream = nullptr;
  Cardinal gShowFrom = 0;
  Cardinal gShowLength = 0;
  Integer gHdrSize = 44;

  void FormActivate(TObject* Sender);
  void PntBxCh1Paint(TObject* Sender);
  void PntBxCh2Paint(TObject* Sender);
  void SensTrkBrChange(TObject* Sender);
  void SpecDlgHScrlBr1Change(TObject* Sender);
  void PntBxCh1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PntBxCh2MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Paints column Col of display Display (1 or 2) from the last transform.
  void PaintSpecColumn(int Col, int Display);

 private:
  Cardinal fFullFrames = 0;
  Cardinal fPartFrameWords = 0;
  Cardinal fFrame = 0;
  Word fFFTOutSize = 257;
  Integer fVertMult = 1;
  float fSens = 8.0f;
  float fFreqStep = 0.0f;
  std::vector<std::uint32_t> fImage;  // the page being painted, 0x00RRGGBB

  void BuildForm();
  TSpecSource Source(int Display) const;
  TSpecPages Pages() const;
  void PaintDisplay(int Display);
  void Readout(int Display, int X, int Y);
};
