// Manual pop repair: the detector collects every pop per channel without changing the file,
// then the dialog walks the user through them one by one (edit by hand, reduce, force to a
// value, or ignore); changes are written into the working stream at once.
#pragma once
#include <array>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "ManPopView.h"
#include "PopScan.h"
#include "RestoreWorker.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "WaveHeader.h"

// Pairs (start, end) of byte offsets; starts with two zero entries.
using TPopData = std::vector<Cardinal>;

// The header fields the dialog uses; the launcher replaces all three defaults before ShowModal.
struct TManPopWavFileHdr {
  Integer HdrSize = 44;
  Integer BlockAlign = 2;
  Integer ReadType = 2;
};

// Records pops per channel; its results are read from the public fields after the thread ends.
class TManPopThread : public TRestoreWorker {
 public:
  TManPopThread(TStaticText* xAnalSmplTxt, TStaticText* xSmplTxt, TStaticText* xChnTxt,
                TStaticText* xPopFndChSTxt, TStaticText* xPopFndSTxt);
  ~TManPopThread() override;

  // Scanned in place; Execute moves its position to the value the scan returns.
  TMemoryStream* thPopStream = nullptr;
  Integer thHdrSize = 44;
  Integer thBlockAlign = 2;
  // Detector settings; the defaults are overwritten by the dialog before Start.
  double thPopThreshHold = 4.0;
  Integer thOverCntThr = 6;
  Integer thPopMaxWidth = 20;
  Integer thPopMinWidth = 5;
  Integer thBandFail = 5;
  Integer thReadType = 2;
  // Filled by RecordPop, one start/end pair per pop once the first placeholder pair is
  // overwritten.
  TPopData thLeftPopData, thRightPopData;
  Integer thLPop = 0, thRPop = 0;
  // Channel being scanned: 0 is left, any other value right.
  Integer Ch = 0;

 protected:
  void Execute() override;
  void UpdateStatus() override;

 private:
  void RecordPop(Cardinal Start, Cardinal End);
  TStaticText* AnalSmplTxt;
  TStaticText* SmplTxt;
  TStaticText* ChnTxt;
  TStaticText* PopFndChSTxt;
  TStaticText* PopFndSTxt;
};

// Runs the detector on first activation, then steps through the pops; Modified tells the launcher
// whether the stream was written.
class TManPopDlg : public TForm {
 public:
  TManPopDlg(TComponent* Owner, Integer xfPopMinWidth, Integer xfPopMaxWidth, double xfPopThreshHold,
             Integer xBandFail, Integer xfOverCntThr);
  ~TManPopDlg() override;

  TPanel* StatPnl;
  TStaticText* AnalSmplSTxt;
  TStaticText* SmplTxt;
  TStaticText* ChnSTxt;
  TStaticText* PopFndChSTxt;
  TStaticText* PopFndSTxt;
  TPanel* ShowPopPnl;
  TPaintBox* ShowPopPntBx1;
  TPanel* InfoPnl;
  TStaticText* ChnSTxt2;
  TStaticText* FoundSTxt;
  TStaticText* StartSTxt;
  TStaticText* EndSTxt;
  TStaticText* PopStartValSTxt;
  TStaticText* PopEndValSTxt;
  TStaticText* WinStartSTxt;
  TStaticText* WinEndSTxt;
  TPanel* FixChoicePnl;
  TButton* ManEditBtn;
  TButton* ReduceBtn;
  TButton* ForceBtn;
  TButton* IgnoreBtn;
  TPanel* ManFixPnl;
  TEdit* FixPopCurPosEdit;
  TScrollBar* FixPopCurPosScrlBr;
  TEdit* FixPopValEdit;
  TButton* FixZeroBtn;
  TTrackBar* FixPopValTrkBr;
  TButton* SaveBtn;
  TButton* CancelChgBtn;
  TPanel* FrcValPnl;
  TEdit* FrcValEdit;
  TButton* FrcZeroBtn;
  TTrackBar* FrcValTrkBr;
  TButton* ApplyBtn;
  TButton* FrcCancelBtn;
  TButton* OKBtn;

  // Copies of the worker's lists, read pair by pair at LPopOffs and RPopOffs.
  TPopData LeftPopData, RightPopData;
  TManPopWavFileHdr InpHdr;
  TMemoryStream* InpStream = nullptr;
  bool Modified = false;

  void FormActivate(TObject* Sender);
  void ShowPopPntBx1Paint(TObject* Sender);
  void ManEditBtnClick(TObject* Sender);
  void ReduceBtnClick(TObject* Sender);
  void ForceBtnClick(TObject* Sender);
  void IgnoreBtnClick(TObject* Sender);
  void FixPopCurPosScrlBrChange(TObject* Sender);
  void FixPopValTrkBrChange(TObject* Sender);
  void SaveBtnClick(TObject* Sender);
  void CancelChgBtnClick(TObject* Sender);
  void FrcValTrkBrChange(TObject* Sender);
  void ApplyBtnClick(TObject* Sender);
  void FrcCancelBtnClick(TObject* Sender);
  void LoadPopView();
  void ShowCursorValue();

  // The current pop as shown (for tests: its frames and buffered samples).
  const TManPopView& View() const { return FView; }
  // Channel of the current pop: it picks the list, the counters and the Buf column.
  Integer Chan = 0;
  // Pops still to visit on each channel; NextPop counts them down.
  Integer LPops = 0, RPops = 0;

 private:
  bool InitSuccessful = false;
  Integer PopMinWidth, PopMaxWidth, BandFail, OverCntThr;
  double PopThreshHold;
  // Index of the current pair's start in each list, advanced by 2 per pop.
  Integer LPopOffs = 0, RPopOffs = 0;
  // True until the first pop is loaded and again after the last, so painting is skipped.
  bool NoDraw = true;
  // True while a manual edit is open: the cursor is drawn and the value slider writes into Buf.
  bool DrawCursor = false;
  TManPopView FView;
  std::vector<std::array<std::int16_t, 2>> Buf;  // the displayed frames, left then right

  void BuildForm();
  void BuildPanels();
  void LoadPop();
  void NextPop();
  void WriteFrames(int FirstSlot, int Count);
  // A reference to sample i of the current channel; i must be within the loaded frames.
  std::int16_t& Slot(int i) { return Buf[static_cast<std::size_t>(i)][static_cast<std::size_t>(Chan)]; }
  void ShowChoice();
};
