// TSynthEXTDlg: the surround synthesizer's set-up dialog and, while it runs, its progress
// box. One class in files by concern: U_SynthEXTDlg.cpp (the pages, the room picture,
// CalcSpkrLoc), U_SynthEXTDlg_Pipeline.cpp (OKBtnClick; the channels themselves are
// SynthRunChannels' tasks), U_SynthEXTDlg_Combine.cpp (CombineChannels, CreateStraightChannels and
// the temporaries).
//
// The pipeline runs from the user-interface thread, which paints its texts by Repaint while
// the channels' tasks run on a team of threads. The channels live in their temporaries (unique
// names the dialog keeps, TSynthTemps), which every path of a run deletes; the run holds the
// fronts and a few pieces a thread, and checks before any work that memory holds that.
#pragma once
#include <array>
#include <exception>
#include <functional>
#include <memory>

#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "SynthGeometry.h"
#include "SynthRun.h"
#include "SynthTemps.h"

// The source summary the launcher copies from the main window's header.
struct TSynthWavFileHdr {
  Cardinal HdrSize = 0;
  Word FormatTag = 0;
  Word NumChannels = 0;
  Cardinal SampleRate = 0;
  Cardinal AvgBytes = 0;
  Word BlockAlign = 0;
  Word BitsSample = 0;
  Cardinal DataSize = 0;
  Word ReadType = 0;
};

class TSynthEXTDlg : public TForm {
 public:
  explicit TSynthEXTDlg(TComponent* Owner);  // CustCreate
  ~TSynthEXTDlg() override;

  // Inputs.
  String OrgFleName;
  TSynthWavFileHdr OrgHdr;
  String DfltTmpDir;

  // Room page.
  TPanel* RmSzPnl;
  TRadioGroup* ModeRGrp;
  TGroupBox* RmSzGrpBx;
  TTrackBar* RmWidthTrkBr;
  TEdit* RmWidthEdit;
  TTrackBar* RmDepthTrkBr;
  TEdit* RmDepthEdit;
  TButton* RmSzOkBtn;
  // Set-up page.
  TPanel* SpkrPnl;
  TRadioGroup* ChRGrp;
  TRadioGroup* SpkrSzRGrp;
  TTrackBar* MLFCTrkBr;
  TStaticText* MLFCFrqSTxt;
  TStaticText* MLFCSTxt1;
  TTrackBar* SLFXTrkBr;
  TStaticText* SLFXFrqSTxt;
  TRadioGroup* EchRvbRGrp;
  TGroupBox* LgdGrpBx;
  std::array<TShape*, kSpkrCount> LgdShp{};       // legend shapes, speaker order
  std::array<TStaticText*, kSpkrCount> LgdTxt{};  // legend texts
  TPanel* RmPnl;
  TPaintBox* RmPaintBx;
  TStaticText* RmSzSTxt;
  TStaticText* GSzSTxt;
  TStaticText* GSzSTxt1;
  TButton* SetSpkrBtn;
  TButton* RstRmBtn;
  TButton* OKBtn;
  TButton* CancelBtn;
  // Position page.
  TPanel* SpkrPosPnl;
  TGroupBox *FLPnl, *FRPnl, *SLPnl, *SRPnl, *BLPnl, *BRPnl, *FCPnl, *LFSPnl;
  TTrackBar *FLLWTrkBr, *FLFWTrkBr, *FRRWTrkBr, *FRFWTrkBr, *SLLWTrkBr, *SLFWTrkBr;
  TTrackBar *SRRWTrkBr, *SRFWTrkBr, *BLLWTrkBr, *BLBWTrkBr, *BRRWTrkBr, *BRBWTrkBr;
  TStaticText *FLLWSTxt, *FLFWSTxt, *FRRWSTxt, *FRFWSTxt, *SLLWSTxt, *SLFWSTxt;
  TStaticText *SRRWSTxt, *SRFWSTxt, *BLLWSTxt, *BLBWSTxt, *BRRWSTxt, *BRBWSTxt;
  TStaticText *FCLWSTxt, *FCFWSTxt, *LFSSTxt1, *LFSLWSTxt, *LFSFWSTxt;
  TCheckBox* LFSPosChkBx;
  // Progress.
  TStaticText* PrcIDSTxt;
  TStaticText* SmplPrgSTxt;
  TStaticText* PrgSTxt;
  TSaveDialog* ExtSaveDlg;

  // Handlers.
  void RmWidthTrkBrChange(TObject* Sender);
  void RmDepthTrkBrChange(TObject* Sender);
  void MLFCTrkBrChange(TObject* Sender);
  void SLFXTrkBrChange(TObject* Sender);
  // FLLWTrkBrChange ... BRBWTrkBrChange: one family; Slider's value text gets " ft.".
  void PosTrkBrChange(TTrackBar* Slider, TStaticText* Text);
  void LFSPosChkBxClick(TObject* Sender);
  void ChRGrpClick(TObject* Sender);
  void SpkrSzRGrpClick(TObject* Sender);
  void ModeRGrpClick(TObject* Sender);
  void RmPaintBxPaint(TObject* Sender);
  void RmSzOkBtnClick(TObject* Sender);
  void SetSpkrBtnClick(TObject* Sender);
  void RstRmBtnClick(TObject* Sender);
  void OKBtnClick(TObject* Sender);

  Cardinal GetMemStatus(Cardinal& cPhysAvail);

  // Set-up state (read by the pipeline and by tests).
  Integer RmWidth = 0, RmDepth = 0;
  Single ScaleFact = 0, GridScaleFact = 0;
  TSpkrLocArray SpkrLoc{};
  bool Skip = true;

  // The threads the last run had: as many as the memory check allowed.
  int Threads() const { return RunThreads; }
  // The temporaries this dialog created and has not deleted yet ("" for none).
  const std::array<String, kSpkrCount>& TempNames() const { return Temps.Names(); }
  // The least memory any run of a source needs (2.1 on one thread): what the launcher asks
  // for before the dialog opens.
  static UInt64 LeastMemoryNeed(const TSynthWavFileHdr& Source);
  // Whether Need bytes fit the memory rule with Free bytes free; else the refusal ("Not enough
  // Memory for Synth Operation 1", what is needed and what is free).
  // Run: the dialog whose run asks, whose progress window the refusal hides.
  static bool MemoryAllows(UInt64 Need, Cardinal Free, TSynthEXTDlg* Run = nullptr);
  // The bytes of the smallest result any run of a source makes (2.1), and whether Size bytes
  // fit a wave file; else the refusal, with the result's size and the limit.
  static UInt64 LeastOutputSize(const TSynthWavFileHdr& Source);
  static bool WaveHolds(UInt64 Size, TSynthEXTDlg* Run = nullptr);

 private:
  friend struct TSynthRun;
  struct TNewHdr {
    Cardinal HdrSize = 0;
    Cardinal SampleRate = 0;
    Cardinal AvgBytes = 0;
    Word BlockAlign = 2;
    Word BitsSample = 16;
    Word ReadType = 0;
  } NewHdr;
  std::unique_ptr<TMemoryStream> tmpHdrStream;
  std::vector<Byte> SrcHdr;  // the source's header bytes
  std::size_t SrcFrames = 0;  // the frames its file holds
  // FLMemStream and FRMemStream: the fronts' samples side by side, for the run's length.
  std::unique_ptr<TMemoryStream> Fronts;
  Integer Dly[8] = {};  // FL_BL, FR_BL, FR_BR, FL_BR, FL_SL, FR_SL, FR_SR, FL_SR
  Integer PadSmpl = 0;
  Cardinal PadBytes = 0;
  UInt64 NewFileSize = 0;
  int RunThreads = 1;  // the threads the memory check allowed
  TSynthTemps Temps;

  void CalcSpkrLoc();
  TSpkrSliders Sliders() const;
  void BuildRoomPage();
  void BuildSetupPage();
  void BuildPositionPage();
  void BuildProgress();
  void ShowProgressBox();  // the pages give way to the stage text
  // No box and no file dialog of a run has the progress window standing over it or behind it:
  // the window goes while one is up, and comes back with the run's next stage.
  bool ProgressUp = false;  // the window is the run's progress window
  void HideProgress();
  int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
  void Stage(const String& Caption);
  String StageShown;  // the caption of the stage under way
  // The box a run that failed ends with: what could not be had, for which file.
  void ShowRunFailure(std::exception_ptr Failure);
  // A run's end, however it ended: nothing of it is held, no temporary is left.
  void EndRun();
  void Count(Cardinal Frame);  // the counter, every 1,000 frames

  // Pipeline steps.
  bool LoadSource();        // the header; false after "Invalid File Format"
  bool BuildTempHeader();   // false after "Invalid File Format"
  TSynthRunSpec RunSpec(bool Straight, int Layout) const;
  // Before any work: whether memory holds the run, on as many of its threads as fit; false
  // after the refusal, which says what is needed and what is free.
  bool MemoryHolds(TSynthRunSpec& S);
  void SplitFronts(const TSynthRunSpec& S);
  // Every channel of the layout (Straight: the fronts' temporaries, the centre and the
  // subwoofer only) made and written to its temporary.
  void RunChannels(const TSynthRunSpec& S);

  // Temporaries.
  String TempDir() const;
  void DeleteTemps();
  void CombineChannels();
  String CombineInFiles(const String& OutName, int Layout, bool FileMode);  // "" or why it failed
  bool AskSaveName(String& Name);                                          // false: the dialog was cancelled
  void CreateStraightChannels(int Mode);
  String ProposedName(int Layout) const;
};
