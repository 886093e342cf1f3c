// The eight-lane mixer window: eight input lanes and one output lane, each a paint box in its
// panel with a popup menu, the channel buttons that choose the current lane, and Done/Cancel.
// Lanes hold sample frames only; the output holds its whole wave file. In memory mode the
// streams are memory streams; in file mode they are file streams on work files in the
// window's private folder inside the temporary folder.
//
// The implementation is split by concern: U_Mixer.cpp (layout, activation, header reader,
// abort screen, close), U_Mixer_Output.cpp (the output file's set-up), U_Mixer_Lanes.cpp
// (loading lanes), U_Mixer_Play.cpp (playback), U_Mixer_Render.cpp (Apply Mix, the preview,
// Done, Restore), U_Mixer_Edit.cpp (crop, fades, Add to Output, Expand), U_Mixer_Display.cpp
// (images, painting, mouse, popups, channel buttons).
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "Buttons.h"
#include "DSStreamRing.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "Menus.h"
#include "MxrModel.h"
#include "MxrTypes.h"
#include "StdCtrls.h"
#include "WaveOutQueue.h"

// Memory mode: true when the program starts, kept from one opening of the mixer to the next.
extern bool MxrMemMode;

class TFileProg;

// The DirectSound ring's progress record as the mixer keeps it.
using TMxrWaveInfo = TWaveInfo;

class TMxrDlg : public TForm {
 public:
  // CustCreate(Owner, MixRes): MixRes 0 .. 3 for 640 x 480, 800 x 600, 1024 x 768 and the
  // whole work area.
  TMxrDlg(TComponent* Owner, Integer MixRes);
  ~TMxrDlg() override;

  // ---- components -----------------------------------------------------------------------
  std::array<TPanel*, 9> InpPnl{};       // InpPnl1 .. InpPnl8 at [1] .. [8]
  std::array<TPaintBox*, 9> InpPntBx{};  // InpPntBx1 .. InpPntBx8
  std::array<TLabel*, 9> Label{};        // Label1 .. Label8
  TPanel* OutPnl1;
  TPaintBox* OutPntBx1;
  TLabel* OutLbl1;
  TPanel* ChPnl1;
  std::array<TButton*, 9> ChBtn{};  // ChBtn1 .. ChBtn8
  TStaticText* LocSTxt1;
  TStaticText* PrgCaptionSTxt;
  TStaticText* PrgSTxt;
  TButton* OKBtn;
  TButton* CancelBtn;
  TButton* WYSBtn;
  TPopupMenu* InpPnlPopMnu1;
  TMenuItem *Open1, *Close1, *Play1, *Select1, *SelectAll1, *Apply1, *Reset1, *AddtoOutput1;
  TPopupMenu* OutPnlPopMnu1;
  TMenuItem *OutApply1, *Expand1, *Play2, *Reset2, *Restore2;
  TOpenDialog* MixOpenDialog1;
  TSaveDialog* MixSaveDialog1;

  // ---- public inputs ----------------------------------------------------------------------
  String MxrOutFleNme;
  Integer gMxrPCMSndDev = 0, gMxrEXTSndDev = 1, gMxrPCMDSDevice = 0, gMxrEXTDSDevice = 0;
  String gDfltTmpDir, gDfltWrkDir;
  bool gOverUSEMem = false;

  // ---- output route and player ---------------------------------------------------------------
  Integer fMxrUseSndDev = 0;
  std::uint16_t fPlayCh1 = kMxrNoPlayCh, fPlayCh2 = kMxrNoPlayCh;
  TWaveOutFields fMxrWave;  // the queue's fields: buffers, counters, device, open and active flags
  bool fMxrWAPlaying = false;
  WAVEFORMATEX fMxrWavFmtEx{};
  WAVEFORMATEXTENSIBLE fMxrWaveFormatExtensible{};
  bool fMxrDSDeviceOpen = false;
  bool fMxrDSPlaying = false;
  TDSStreamFields fMxrDS;  // gMxrWaveInfo and gMxrDSBStreamBuffer
  TDirectSound* gMxrDirSnd = nullptr;

  // ---- window state -------------------------------------------------------------------------
  bool fInitSuccessful = false;
  bool fDoOutPlay = false;
  Integer fMxrChan = 0;                       // current lane 1..8, 9 while the output plays
  Integer fPrevMxrChan = 0;                   // the current lane kept while the output plays
  std::array<TMxrChanInfo, 9> MxrChanInfo{};  // lane N at [N]
  TOutInfo MxrOutInfo;
  String fMxrOutFleOrgNme;
  std::array<String, 9> fMxrChanFleNme, fMxrChanOrgNme;
  std::array<bool, 9> MxrChanOpen{}, MxrChanApply{};
  std::array<std::uint32_t, 9> fMxrChanDataSize{};          // the lane file's data chunk, whole frames
  std::array<std::vector<std::int32_t>, 9> MxrChnImgArray;  // lane images (rows per column)
  std::vector<std::int32_t> OutImgArray;
  std::array<int, 10> fImgCols{};  // columns built by the last image build; [9] the output
  std::array<std::unique_ptr<TStream>, 9> MxrChStream;  // lane streams (memory or file)
  std::unique_ptr<TStream> MxrOutStream;
  std::unique_ptr<TStream> PlayStream;
  bool MxrOutOpen = false;
  bool MxrPromptOutChn = true;
  std::uint32_t MxrOutDataSize = 0;
  bool fSelecting = false;
  bool fMixApplied = false;
  bool fIsExpanded = false;
  bool fOutImgCut = false;  // the output's picture stopped at a read that failed
  Integer MouseDnMoveX = 0;
  std::uint16_t fOutPlayCh = 0;
  Cardinal cCurPhysAvail = 0;
  bool fRouteOpen = false;      // the output route opened at activation
  bool fRoutePlayable = false;  // and has not failed since
  bool fLocMoved = false;       // LocSTxt1 was moved for the audio channel button
  Integer fMixRes = 1;
  std::unique_ptr<TMxrWorkDir> fWorkDir;

  // ---- events ---------------------------------------------------------------------------------
  void FormActivate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void WndProc(TMessage& Message) override;

  // lanes (U_Mixer_Lanes.cpp)
  void Open1Click(TObject* Sender);
  void Close1Click(TObject* Sender);
  void Reset1Click(TObject* Sender);
  void Reset2Click(TObject* Sender);
  bool CheckLaneFormat(Integer Lane);
  bool LoadLaneData(Integer Lane);
  // playback (U_Mixer_Play.cpp)
  void Play1Click(TObject* Sender);
  void Play2Click(TObject* Sender);
  void WYSBtnClick(TObject* Sender);
  void WavOutBuffDone(TMessage& Msg);
  // render (U_Mixer_Render.cpp)
  void OutApply1Click(TObject* Sender);
  bool BuildPlayMix();
  void OKBtnClick(TObject* Sender);
  void Restore2Click(TObject* Sender);
  // editing (U_Mixer_Edit.cpp)
  void Expand1Click(TObject* Sender);
  void AddtoOutput1Click(TObject* Sender);
  void Apply1Click(TObject* Sender);
  void SelectAll1Click(TObject* Sender);
  void Select1Click(TObject* Sender);
  // display and mouse (U_Mixer_Display.cpp)
  // A read that fails part way leaves the picture as read so far; its text (the file and the
  // reason) goes to Failure when given, else it is shown.
  void BuildMxrImage(Integer Index, String* Failure = nullptr);
  void InpPntBxPaint(Integer N);
  void InpPntBxMouseDown(Integer N, TMouseButton Button, TShiftState Shift, int X, int Y);
  void InpPntBxMouseMove(Integer N, TShiftState Shift, int X, int Y);
  void InpPntBxMouseUp(Integer N, TMouseButton Button, TShiftState Shift, int X, int Y);
  void InpPntBxContextPopup(Integer N);
  void OutPntBx1Paint(TObject* Sender);
  void OutPntBx1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OutPntBx1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void OutPntBx1ContextPopup(TObject* Sender);
  void ChBtnClick(Integer N);
  void SelectFirstChBtn();

  // ---- services ---------------------------------------------------------------------------------
  // Every box the window shows (the class library's MessageDlg, which this hides in the
  // window's methods): the progress window of the stream step under way is hidden first, so no
  // empty window stands behind the box, whichever call of the step shows it.
  int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
  // A failed read of the output's header goes to ReadFailure when given, else it is shown.
  bool GetMxrHdrInfo(Integer Index, String* ReadFailure = nullptr);
  Cardinal GetMemStatus(Cardinal& cPhysAvail);
  void ShowAbortScreen(Integer Reason);
  bool ChooseMemMode();
  bool FileFitsMemory(const String& FileName, Cardinal Factor);
  // The output's set-up at activation (U_Mixer_Output.cpp); false after an abort screen.
  bool SetUpOutputFile();
  // False, after the file and the reason and the abort screen for a missing file, when nothing
  // is found under MxrOutFleNme.
  bool OutputFileFound();

  // What plays now.
  TMxrPlaying Playing() const;
  // The stream of lane N, of the output (9), or the play stream (10); null when none.
  TStream* LaneStream(Integer N) const { return MxrChStream[static_cast<std::size_t>(N)].get(); }
  std::uint64_t LaneFrames(Integer N) const;
  // The status line: the progress texts in place of the channel buttons and location.
  void ShowProgressLine(const String& Caption);
  void ShowChannelLine();
  // A lane back to closed: stream freed, record cleared, not on the output, repainted.
  void ReturnLaneToClosed(Integer N);
  void RepaintLane(Integer N);
  String LaneHint(Integer N) const;
  // Opens a read-write file stream, or a memory stream loaded from the file (by mode).
  std::unique_ptr<TStream> OpenStreamOn(const String& FileName);
  // File mode: the whole file Fresh, built beside the work file Work, takes its place, and
  // Stream (which reads Work) reads it. When that cannot be done Fresh is gone, Stream reads
  // what it read before, and the error names the file and the reason.
  void SwapInWorkFile(const String& Fresh, const String& Work, std::unique_ptr<TStream>& Stream);

 private:
  friend class TMxrStepProgress;
  TFileProg* fStepProg = nullptr;  // the progress window of the step under way, if any
  void BuildComponents();
  void LayOut();
  // Playback internals (U_Mixer_Play.cpp).
  struct TMxrPlayer;
  std::unique_ptr<TMxrPlayer, void (*)(TMxrPlayer*)> FPlayer{nullptr, nullptr};
  TMxrPlayer& Player();
  void OpenMxrRoute();
  void CloseAudioOut();
  void StopPlayback(bool ByLane);
  void PlaybackEnded();
  TStream* PlaySource();
  void FreePlayStream();
  bool ChooseMxrPlayChans();
  // A lane's channel choice for Add to Output; false when the user cancelled.
  bool ChooseLaneMixChans(Integer N, std::array<std::uint8_t, 8>& MixChans);
  bool ExpandOutput(std::uint32_t Count);
  // The lane's marked fades written into S: its stream, or a copy of its frames.
  bool ApplyFades(Integer N, TStream& S);
};

// The progress window of one stream step of the mixer (opening, restoring, saving, expanding):
// shown from the step's start, freed on every path, hidden by any box the step shows.
class TMxrStepProgress {
 public:
  TMxrStepProgress(TMxrDlg* Dlg, const String& Caption, const String& Text);
  ~TMxrStepProgress() { Close(); }
  TMxrStepProgress(const TMxrStepProgress&) = delete;
  TMxrStepProgress& operator=(const TMxrStepProgress&) = delete;
  void Close();

 private:
  TMxrDlg* FDlg;
  TFileProg* FProg;
};
