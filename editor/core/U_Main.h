// The editor's main window: one class holding all of the editor's shared state, its
// components and every handler. The implementation is split by concern over
// U_Main_*.cpp here and U_Main_<Subsystem>.cpp in the subsystems' folders.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "Buttons.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "DSStreamRing.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "MMSystem.h"
#include "Menus.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "WaveDisplayModel.h"
#include "WaveOutQueue.h"
#include "WaveSpeakers.h"
#include "WavHeaderWalk.h"
#include "WinApi.h"

class TDirectSound;
class TDirectSoundBuffer;
class TReadAhead;

// The EXTENSIBLE wave format as the units fill it (valid bits as a plain field).
#pragma pack(push, 1)
struct TWaveFormatExtensible {
  WAVEFORMATEX Format;
  WORD wValidBitsPerSample;
  DWORD dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatExtensible) == 40);

// What the internal clipboard holds besides its frames.
struct TClipHdr {
  Word NumChannels = 0;
  Cardinal SampleRate = 0;
  Word BlockAlign = 0;
  Word BitsSample = 0;
  TReadType ReadType = M8;
  Cardinal ChanMask = 0;
  TExtensChansArray ExtChanArray{};
};

// Number of wave buffers and the size of the overview image.
constexpr int kNumWavBuffs = TWaveOutFields::kBuffs;
constexpr int kImageArraySize = kImageArrayLen;

// The settings key and the install-folder key of the registry.
inline constexpr const char* kSettingsKey = "\\Software\\Veltrix\\Kelvaro2\\1.0.7";
inline constexpr const char* kPrgmDataKey = "\\Software\\Veltrix\\Kelvaro2\\1.0.7\\Prgm_Data";

// The 4 GiB refusal shared by every writer.
inline constexpr const char* kTooLargeForWave =
    "The result would be larger than a wave file can hold (4 GB) !\n\rAborting....";

// The form's fields that the display, the wave-output queue and the DirectSound ring work on
// are plain records (TDisplayFields, TWaveOutFields, TDSStreamFields) that the form holds as
// bases: the form's methods use the fields by name, and the models take the records by
// reference, so nothing is copied in or out. They come first so they outlive the form's own
// teardown.
class TMainForm : public TDisplayFields, public TWaveOutFields, public TDSStreamFields, public TForm {
 public:
  explicit TMainForm(TComponent* AOwner);
  ~TMainForm() override;
  void WndProc(TMessage& Message) override;

  // ---- components, in form order -------------------------------------------------------
  TMainMenu* MainMenu1;
  TMenuItem* File1;
  TMenuItem* New1;
  TMenuItem* Open1;
  TMenuItem* Close1;
  TMenuItem* Save1;
  TMenuItem* SaveAs1;
  TMenuItem* SavSelAS;
  TMenuItem* Cnvrt1;
  TMenuItem* Rip1;
  TMenuItem* Encode1;
  TMenuItem* Decode1;
  TMenuItem* Exit1;
  TMenuItem* Edit1;
  TMenuItem* Undo1;
  TMenuItem* Cut1;
  TMenuItem* Copy1;
  TMenuItem* Paste1;
  TMenuItem* Delete1;
  TMenuItem* ClearClipboard1;
  TMenuItem* SelectAll1;
  TMenuItem* Effects1;
  TMenuItem* ModifySample1;
  TMenuItem* InsertSampleData1;
  TMenuItem* TrunCDRSect1;
  TMenuItem* SplitTheFile1;
  TMenuItem* MergeFiles1;
  TMenuItem* MixFiles1;
  TMenuItem* SplitTracks1;
  TMenuItem* ForcToSilence1;
  TMenuItem* FadeInOut1;
  TMenuItem* CrossFade1;
  TMenuItem* SwapChannels1;
  TMenuItem* Chorus1;
  TMenuItem* Echo1;
  TMenuItem* Reverb1;
  TMenuItem* GetVol1;
  TMenuItem* SetVol1;
  TMenuItem* Equalizers1;
  TMenuItem* EQ3;
  TMenuItem* EQ7;
  TMenuItem* EQ15;
  TMenuItem* Stereolize1;
  TMenuItem* GetFreq1;
  TMenuItem* ShowSpec1;
  TMenuItem* SepEXTChns1;
  TMenuItem* CmbEXTChns1;
  TMenuItem* SynthEXT1;
  TMenuItem* Filters1;
  TMenuItem* AutoPopFilter1;
  TMenuItem* ManPopFilter;
  TMenuItem* HissFltr1;
  TMenuItem* View1;
  TMenuItem* FileInfo1;
  TMenuItem* SystemInfo1;
  TMenuItem* CursorFrame1;
  TMenuItem* WholeFile1;
  TMenuItem* Options1;
  TMenuItem* OnTopItem1;
  TMenuItem* SavLast1;
  TMenuItem* AutoTrunc;
  TMenuItem* UseXP;
  TMenuItem* ShowHintMnu;
  TMenuItem* DfltDirs;
  TMenuItem* AuxPrograms1;
  TMenuItem* MixSz1;
  TMenuItem* N640x4801;
  TMenuItem* N800x6001;
  TMenuItem* N1024x7681;
  TMenuItem* NDesktop;
  TMenuItem* MxrOverUseMem;
  TMenuItem* AudioDevice;
  TMenuItem* ShowTimeorSamples1;
  TMenuItem* ShowasTime1;
  TMenuItem* ShowasSamples1;
  TMenuItem* UseRecInd1;
  TMenuItem* ResetAudioDevice1;
  TMenuItem* RstWarn;
  TMenuItem* Help1;
  TMenuItem* KelvaroHelp1;
  TMenuItem* About1;

  // Tool buttons and transport.
  TPanel* ToolPnl1;
  TSpeedButton* NewButton1;
  TSpeedButton* OpenButton1;
  TSpeedButton* CloseButton1;
  TSpeedButton* SaveButton1;
  TSpeedButton* SaveAsButton1;
  TSpeedButton* FindCurBtn1;
  TSpeedButton* PlaySpeedButton1;
  TSpeedButton* PauseSpeedButton1;
  TSpeedButton* StopSpeedButton1;
  TSpeedButton* RecSpeedButton1;
  TSpeedButton* CDButton1;
  TSpeedButton* MixButton1;

  // Overview and edit view.
  TPanel* FullWavPanel1;
  TPaintBox* FullWavePaintBox1;
  TLabel* PosLabel1;
  TEdit* PosEdit1;
  TUpDown* CursorUpDown1;
  TLabel* SizeLabel1;
  TEdit* SizeEdit2;
  TUpDown* SizeUpDown1;
  TLabel* ZoomLabel1;
  TEdit* ZoomEdit1;
  TUpDown* ZoomUpDown1;
  TStaticText* LeftStaticText1;
  TStaticText* RightStaticText1;
  TPanel* WavPnl1;
  TShape* Shape1;
  TStaticText* WavModeTxt1;
  TStaticText* WavTimeTxt1;
  TPanel* EditPanel1;
  TPaintBox* EditPaintBox1;
  TScrollBar* ScrollBar1;

  // Recording level indicators.
  TPanel* ClipPnl1;
  TLabel* RecLvlLbl1;
  TLabel* ActClipLbl1;
  TLabel* LChanLbl1;
  TLabel* RChanLbl1;
  TShape* LClipDot1;
  TShape* LClipDot2;
  TShape* LClipDot3;
  TShape* LClipDot4;
  TShape* RClipDot1;
  TShape* RClipDot2;
  TShape* RClipDot3;
  TShape* RClipDot4;

  TStatusBar* StatusBar1;
  TTimer* WavTimer1;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;

  // ---- working file -------------------------------------------------------------------
  TMemoryStream* gWrkStream = nullptr;
  bool gfWrkStreamOpen = false;
  String gfWavFileName;
  bool gfModified = false;
  TWavFileHdr gfOrigHdr;
  TWavHdrExt gfOrigExtHdr;
  String gfAudioFileType;
  String gfAudioDataType;
  TExtensChansArray gfUsedChanArray{};
  TExtensChansArray gfExtChanArray{};
  Integer gfTopChan = -1;
  Integer gfBotChan = -1;
  bool gfClipBoardValid = false;
  TMemoryStream* gClipBoardStream = nullptr;
  TClipHdr gfClipHdr;
  String gfLastOpen;

  // ---- display (the rest: TDisplayFields) ----------------------------------------------
  std::array<Byte, 2> gBytBuff{};
  std::array<SmallInt, 2> gSIBuff{};
  std::array<SmallInt, kMaxExtChannels> gMC16Buff{};
  std::array<Byte, 3 * kMaxExtChannels> gMC24Buff{};

  // ---- wave output queue and transport -----------------------------------------------
  Integer gfUseSndDev = 0;
  Integer gfPCMSndDev = 0;
  Integer gfExtSndDev = 1;
  Integer gfPCMDSDevice = 0;
  Integer gfEXTDSDevice = 0;
  // The queue's fields: TWaveOutFields.
  bool gfWavActive = false;
  Cardinal gfWavOutTotCnt = 0;
  WAVEFORMATEX gWavFmtEx{};
  TWaveFormatExtensible gWaveFormatExtensible{};

  // ---- DirectSound --------------------------------------------------------------------
  // The ring's gWaveInfo and gDSBStreamBuffer: TDSStreamFields.
  TDirectSound* gDirSnd = nullptr;
  bool gfDSDeviceOpen = false;
  bool gfDSPlaying = false;

  // ---- recording ----------------------------------------------------------------------
  TMemoryStream* gRecStream = nullptr;
  bool gfRecStreamOpen = false;
  bool gfWavInDeviceOpen = false;
  bool gfRecording = false;
  Cardinal gfRecTime = 0;
  Cardinal gfWavInTotCnt = 0;
  Integer gfQueInBuffs = 0;
  Integer gfProcInBuffs = 0;
  Integer gfFillInBuffs = 0;
  bool gfContInProc = false;
  bool gfInActive = false;
  bool gfUseRecLevel = true;

  // ---- settings -----------------------------------------------------------------------
  String gfInstallDir;
  String gfCD_Dir, gfCD_EXE;
  bool gfCD_Use = true;
  String gfMix_Dir, gfMix_EXE;
  bool gfMix_Use = true;
  String gfLeft, gfTop, gfHeight, gfWidth;
  bool gfOnTop = false;
  bool gfSavLast = false;
  bool gfAutoTrunc = false;
  bool gfShowHint = true;
  bool gfShowTime = true;
  bool gfOverUSEMem = false;
  String gfDfltTmpDir, gfDfltWrkDir;
  // The codec libraries' start-up checks (Close consults the decoder's).
  bool gfDecoderOK = false;
  bool gfEncoderOK = false;

  // ---- header model and channels ------------------------------------------------------
  Integer GetFleHdrInfo(const String& FleName);
  // GetFleHdrInfo for a walk made already (of the file, or of the copy read from it).
  Integer ApplyFleHdrWalk(const TWavHdrWalk& Walk, const String& FleName);
  Integer GetWrkStreamHdrInfo();
  Integer ChooseEditChan(Integer& TopChan, Integer& BotChan, bool DoShow);

  // ---- working file -------------------------------------------------------------------
  // Ahead, when given, may hold the file read already (Undo begins reading before it closes).
  Integer OpenWrkStream(const String& FleName, TReadAhead* Ahead = nullptr);
  // A file's header and data chunk read whole into memory, the window untouched, so that the
  // working file can stay open until it stands (Undo keeps the changes when the read fails).
  struct TWavCopy {
    TWavHdrWalk Walk;
    std::unique_ptr<TMemoryStream> Stream;
  };
  // 0 with Copy filled; -1 after the message the open would show (the walk's refusal, the
  // memory rule, a read or an allocation that failed).
  Integer ReadWavCopy(const String& FleName, TReadAhead* Ahead, TWavCopy& Copy);
  // OpenWrkStream with the copy: its header applied as a file's, its stream the working one.
  Integer OpenWrkStream(const String& FleName, TWavCopy&& Copy);
  void CloseWrkStream();
  Cardinal GetMemStatus(Cardinal& cPhysAvail);
  // The memory rule: true when Need bytes fit (free physical div 10) x Eighths; otherwise
  // beeps and shows Msg (error box) and returns false.
  bool MemoryRuleAllows(std::uint64_t Need, const String& Msg, int Eighths = 8);
  // Command states of the command-enable table.
  void ApplyStartupCommandStates();
  void ApplyOpenedCommandStates();
  void ApplyClosedCommandStates();
  void Open1Click(TObject* Sender);
  void Save1Click(TObject* Sender);
  void SaveAs1Click(TObject* Sender);
  void SavSelASClick(TObject* Sender);
  void Close1Click(TObject* Sender);
  void Exit1Click(TObject* Sender);
  void FileInfo1Click(TObject* Sender);
  void NewButton1Click(TObject* Sender);
  void OpenButton1Click(TObject* Sender);
  void CloseButton1Click(TObject* Sender);
  void SaveButton1Click(TObject* Sender);
  void SaveAsButton1Click(TObject* Sender);
  // Save As that tells whether the file was written (false: cancelled or failed).
  bool SaveAsChecked();

  // ---- start-up, settings, shut-down --------------------------------------------------
  void FormCreate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy(TObject* Sender);
  void FormResize(TObject* Sender);
  bool LoadSettings();
  void SaveSettings();

  // ---- options, folders, programs, help, information ----------------------------------
  void OnTopItem1Click(TObject* Sender);
  void SavLast1Click(TObject* Sender);
  void AutoTruncClick(TObject* Sender);
  void UseXPClick(TObject* Sender);
  void ShowHintMnuClick(TObject* Sender);
  void DfltDirsClick(TObject* Sender);
  void AuxPrograms1Click(TObject* Sender);
  void N640x4801Click(TObject* Sender);
  void N800x6001Click(TObject* Sender);
  void N1024x7681Click(TObject* Sender);
  void NDesktopClick(TObject* Sender);
  void MxrOverUseMemClick(TObject* Sender);
  void RstWarnClick(TObject* Sender);
  void SystemInfo1Click(TObject* Sender);
  void About1Click(TObject* Sender);
  void KelvaroHelp1Click(TObject* Sender);
  void CDButton1Click(TObject* Sender);
  void MixButton1Click(TObject* Sender);

  // ---- display ------------------------------------------------------------------------
  void GetWaveImageData();
  void SetScrollbarMax();
  void UpdateWaveDisplay();
  void UpdateEditDisplay();
  void EditPaintBox1Paint(TObject* Sender);
  void EditPaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void EditPaintBox1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void EditPaintBox1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FullWavePaintBox1Paint(TObject* Sender);
  void FullWavePaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FullWavePaintBox1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FullWavePaintBox1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FullWavPanel1Resize(TObject* Sender);
  void ScrollBar1Change(TObject* Sender);
  void ZoomEdit1KeyPress(TObject* Sender, char& Key);
  void ZoomEdit1Exit(TObject* Sender);
  void ZoomUpDown1Click(TObject* Sender, TUDBtnType Button);
  void PosEdit1KeyPress(TObject* Sender, char& Key);
  void PosEdit1Exit(TObject* Sender);
  void CursorUpDown1Click(TObject* Sender, TUDBtnType Button);
  void SizeEdit2KeyPress(TObject* Sender, char& Key);
  void SizeEdit2Exit(TObject* Sender);
  void SizeUpDown1Click(TObject* Sender, TUDBtnType Button);
  void LeftStaticText1Click(TObject* Sender);
  void RightStaticText1Click(TObject* Sender);
  void CursorFrame1Click(TObject* Sender);
  void WholeFile1Click(TObject* Sender);
  // Resets views, fields, scroll bar, labels, status panels and hints to the no-file state.
  void ResetDisplayNoFile();

  // ---- wave output and transport ------------------------------------------------------
  bool AllocWavHdrs();
  void FreeWavHdrs();
  bool AllocPCMBuffs();
  bool FreePCMBuffs();
  bool InitWavHdrs();
  void OpenAudioOut();
  void CloseAudioOut();
  bool QueOutBuff();
  bool WavOutReadBuff(Integer J, Integer K);
  void WavOutBuffDone(TMessage& Msg);
  void PlaySpeedButton1Click(TObject* Sender);
  void StopSpeedButton1Click(TObject* Sender);
  void PauseSpeedButton1Click(TObject* Sender);
  void ResetAudioDevice1Click(TObject* Sender);
  void WavTimer1Timer(TObject* Sender);
  void WavTimeTxt1Click(TObject* Sender);
  void ShowasTime1Click(TObject* Sender);
  void ShowasSamples1Click(TObject* Sender);
  void UseRecInd1Click(TObject* Sender);
  void RecSpeedButton1Click(TObject* Sender);
  // Shows a transport state word and position text in their colour.
  void SetAudioStatus(const String& Mode, TColor Color);

  // ---- DirectSound ring ---------------------------------------------------------------
  void DSCreateStreamBuff();
  void DSSetNotify();
  void DSPreFill();
  void DSNotify(TObject* Sender, Integer Index);
  void DSStop(Integer n);
  void DSRewind();

  // ---- playback device choice ---------------------------------------------------------
  void AudioDeviceClick(TObject* Sender);

  // ---- recording ----------------------------------------------------------------------
  void New1Click(TObject* Sender);
  bool QueInBuff();
  bool WriteBuff2Stream(Cardinal Sze);
  void RecBuffDone(TMessage& Msg);
  void UpdateHdr();
  void CloseWavInDevice(bool DoSave);

  // ---- MP3 ----------------------------------------------------------------------------
  // Both checks at start-up: enables Decode1/Encode1 and the open dialog's filter.
  void CheckCodecLibraries();
  // Where a codec library is loaded from ("" when it is in neither place).
  String CodecLibraryPath(const String& DllName) const;
  void DecodeMP3File(bool Ask, const String& Mp3Name, String& WavName);
  void EncodeMP3File(bool HaveFile, const String& WavName);
  bool TestMP3Valid(const String& Mp3Name);
  void Decode1Click(TObject* Sender);
  void Encode1Click(TObject* Sender);

  // ---- launchers of the editing operations (editor/edit) ------------------------------
  // Cut (1), copy (2), paste (3) or delete (4) through the internal clipboard; true when
  // the command ran to its end.
  bool EditWaveData(Integer ECmd);
  void Undo1Click(TObject* Sender);
  void Cut1Click(TObject* Sender);
  void Copy1Click(TObject* Sender);
  void Paste1Click(TObject* Sender);
  void Delete1Click(TObject* Sender);
  void ClearClipboard1Click(TObject* Sender);
  void SelectAll1Click(TObject* Sender);
  void ModifySample1Click(TObject* Sender);
  void InsertSampleData1Click(TObject* Sender);
  void TrunCDRSect1Click(TObject* Sender);
  void ForcToSilence1Click(TObject* Sender);
  void FadeInOut1Click(TObject* Sender);
  void CrossFade1Click(TObject* Sender);
  void SwapChannels1Click(TObject* Sender);
  void SplitTheFile1Click(TObject* Sender);
  void MergeFiles1Click(TObject* Sender);
  void SplitTracks1Click(TObject* Sender);
  void SepEXTChns1Click(TObject* Sender);
  void CmbEXTChns1Click(TObject* Sender);

  // ---- launchers of the effects (editor/effects) --------------------------------------
  void Chorus1Click(TObject* Sender);
  void Echo1Click(TObject* Sender);
  void Reverb1Click(TObject* Sender);
  void SetVol1Click(TObject* Sender);
  void Stereolize1Click(TObject* Sender);
  void EQ3Click(TObject* Sender);
  void EQ7Click(TObject* Sender);
  void EQ15Click(TObject* Sender);

  // ---- launchers of restoration and analysis (editor/restore) -------------------------
  void AutoPopFilter1Click(TObject* Sender);
  void ManPopFilterClick(TObject* Sender);
  void HissFltr1Click(TObject* Sender);
  void GetFreq1Click(TObject* Sender);
  void ShowSpec1Click(TObject* Sender);
  void GetVol1Click(TObject* Sender);

  // ---- launchers of conversion and surround synthesis (editor/convert) ----------------
  void Cnvrt1Click(TObject* Sender);
  void SynthEXT1Click(TObject* Sender);
  // The conversion's output size estimate, in 64 bits so that a result of 4 GiB or more is seen.
  UInt64 CalcFileSize(DWORD NewSampleRate, Word NewNumChannels, Word NewBitsSample, Word NewBlockAlign);

  // ---- launcher of the mixer (editor/mixer) -------------------------------------------
  void MixFiles1Click(TObject* Sender);
  // At start: removes the mixer's work folders that killed editors left in the temporary folder.
  void RemoveLeftMixerFolders();

  // ---- launcher of CD extraction (editor/cdrip) ---------------------------------------
  void Rip1Click(TObject* Sender);

  // The wave-output queue and the DirectSound ring over the form's records
  // (U_Main_Playback.cpp); made at the first use.
  struct TPlaybackParts;
  std::unique_ptr<TPlaybackParts, void (*)(TPlaybackParts*)> FPlayback{nullptr, nullptr};
  TPlaybackParts& Playback();
  // Where playback stops: gfTo moved to the end of its frame for a selection of more than
  // one frame, else the end of the working stream.
  Cardinal PlaybackEnd();

  // The largest recording a wave header can describe (RIFF size = file size - 8 in 32 bits);
  // a recording stops before the buffer that would pass it. Tests lower it to reach the stop
  // without recording 4 GiB.
  static inline UInt64 RecMaxFileBytes = 0xFFFFFFFFull + 8;

 private:
  // LoadSettings ended the process (E20); with a test's Halt hook the form just stops.
  bool FSettingsHalted = false;
  void BuildMenus();
  void BuildToolBar();
  void BuildViews();
  void BuildAudioPanels();
  void BuildStatusBar();
  void WireHandlers();
  // An allocation that failed once the file was loaded (the views, the output): the file is
  // closed again and the failure shown with its name.
  void OpenLeftForMemory(const String& FleName);
  // Makes Stream, the file's header and data chunk as loaded, the working stream.
  void InstallWrkStream(std::unique_ptr<TMemoryStream> Stream);
  // Writes the stream to Path without ever destroying the old file first.
  bool WriteStreamSafely(const String& Path, const String& Caption);
  void ApplyWalkToStatus(const TWavHdrWalk& Walk, bool FromFile);
  // Reading a file to open it writes the status bar, the hints and "&File Info..." as it goes;
  // when the open is refused they go back to what the closed editor showed before.
  class TClosedLookKeeper {
   public:
    explicit TClosedLookKeeper(TMainForm& Form);
    ~TClosedLookKeeper();
    TClosedLookKeeper(const TClosedLookKeeper&) = delete;
    TClosedLookKeeper& operator=(const TClosedLookKeeper&) = delete;
    void Keep() { FKept = true; }  // the file opened: leave what it wrote

   private:
    TMainForm& FForm;
    std::array<String, 9> FPanels;
    std::array<String, 3> FHints;
    bool FFileInfo = false;
    bool FKept = false;
  };
  // Set by GetFleHdrInfo: the notice for a file whose data chunk runs past its end, "" when
  // none. Open tells it once the file is open; a reload of our own file (Undo) does not.
  String FShortDataNotice;
  // Open of a decoded MP3: removes the decoded temporary (a unique file of ours) on every path
  // but a memory refusal, where OpenLeftForMemory hands it to the user; once the file is open,
  // the working file and caption show the name the user sees.
  class TDecodedOpen {
   public:
    TDecodedOpen(TMainForm& Form, const String& Written) : FForm(Form), FWritten(Written) {}
    ~TDecodedOpen();
    TDecodedOpen(const TDecodedOpen&) = delete;
    TDecodedOpen& operator=(const TDecodedOpen&) = delete;

   private:
    TMainForm& FForm;
    String FWritten;
  };
  // The last temporary DecodeMP3File wrote for Open, and the name shown for it.
  String FDecodedTemp, FDecodedShown;
  // The working file's name was proposed for a decoded MP3, not chosen by the user: Save asks
  // before replacing a file of that name unless it is the one Save last wrote there.
  bool FAskBeforeReplace = false;
  String FWrittenId;  // what identifies that file (FileIdentity in ReadAhead.h)
  // EncodeMP3File on WavName, proposing the MP3 name from the name the user knows.
  void EncodeMP3FileNamed(bool HaveFile, const String& WavName, const String& ShownName);
};

// The one main window (the auxiliary-programs dialog reaches its fields through it).
extern TMainForm* MainForm;

// The DirectSound library binding and device list the main window starts and ends with.
bool LoadDirectSound();
bool UnloadDirectSound();
void InitDSLists();
void FreeDSObjList();
void EnumDSDevices();
// Entries in the DirectSound device list.
int DSDeviceListCount();
