// TMainForm1, the player's main window: an MP3 file played through the wave-output queue with
// the decoder library's equalizer and gains, a playlist, file and tag information, decode to
// WAV and encode from WAV. Everything runs on the user-interface thread. Its implementation is
// split by concern: U_Brisona2Main.cpp (start-up, settings, options, shut-down),
// _Layout (the controls), _Play (playback and transport), _Open (open, close, decode, encode),
// _Eq (equalizer and gains), _PlayList (entries, files, sorting, playlist transport), _Tag
// (validity test, file and tag information), _Pictures (the drawn bitmaps).
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "Buttons.h"
#include "CodecContract.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "Menus.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "StringList.h"
#include "U_VxSlider.h"
#include "WaveOutQueue.h"

inline constexpr const char* kPlayerKey = "\\Software\\Veltrix\\Brisona2\\1.0.7";

// One playlist entry: the tag's texts upper-cased (at most 30 characters) and the file's path.
struct TPlayLstDat {
  String Title, Artist, Album;
  String Location;
};

// The wave-output state under the player's names: the shared queue keeps it in its fields
// record; these are the ones the player reads by name.
struct TPlayerQueueFields {
  TWaveOutFields Play;  // PlayBuffSize = Play.gfWavBuffSize, PlayBufIdx = Play.gfWavBufIdx, ...
  WAVEFORMATEX PlayWavFmtEx{};
  MMRESULT PlayError = 0;
};

// The reason given when the decoder library stops before the end of the audio for no read error.
inline constexpr const char* kDecoderStopped = "The decoder stopped before the end of the audio";

class TMainForm1 : public TForm, protected TPlayerQueueFields {
 public:
  explicit TMainForm1(TComponent* AOwner);
  ~TMainForm1() override;

  // ---- components, in the order of the window's design ----
  TMainMenu* MainMenu1;
  TMenuItem *File1, *OpenMp31, *CloseMp31, *DecodetoFile1, *Exit1;
  TMenuItem *View1, *FileInfo1, *TagInfo1;
  TMenuItem *Playlist1, *ShowPlay1, *HidePlay1, *OpenPlaylist1, *ClosePlaylist1, *SavePlaylist1, *AddSong1,
      *DeleteSong1, *PlayListPlay1, *PlayListStop1, *PlayListPause1, *PlayListNext1, *PlayListPrev1;
  TMenuItem *Options1, *SaveLastOpen1, *SaveEqSettings1, *UseXPStyle1;
  TMenuItem *Help1, *About1;
  TPanel* ToolPanel1;
  TSpeedButton *OpenSpdBtn1, *CloseSpdBtn1, *DecSpdBtn1, *EqSpdBtn1, *EncSpdBtn1, *ShowPlaySpdBtn1;
  TPanel* TimePnl1;
  TShape* TimeShape1;
  TStaticText* TimeSTxt1;
  TPanel* PlayPnl1;
  TBitBtn *RewBitBtn1, *PlayBitBtn1, *PauseBitBtn1, *StopBitBtn1;
  TPanel* PlayLstPlyPnl1;
  TBitBtn *PlyLstPrvBitBtn1, *PlyLstPlyBitBtn1, *PlyLstPseBitBtn1, *PlyLstStpBitBtn1, *PlyLstNxtBitBtn1;
  TPanel* InfoPnl1;
  TEdit *FleNameEdit1, *StreamEdit1, *TitleEdit1, *ArtistEdit1, *AlbumEdit1, *DurEdit1;
  TPanel *EqPnl1, *EqPnl2, *EqPnl3;
  TTrackBar *TrkBr50, *TrkBr140, *TrkBr375, *TrkBr1k, *TrkBr23k, *TrkBr53k, *TrkBr12k, *TrkBrLG, *TrkBrRG;
  TEdit *Eq50Edit1, *Eq140Edit1, *Eq375Edit1, *Eq1kEdit1, *Eq23kEdit1, *Eq53kEdit1, *Eq12kEdit1, *EqLGEdit1,
      *EqRGEdit1;
  TShape *LLvlShape4, *RLvlShape4;
  TBitBtn *LockBitBtn1, *UnlockBitBtn1;
  TPopupMenu* EqPopMenu1;
  TMenuItem *RstEq, *RestoreEq;
  TPanel* SepPnl1;
  TPanel* PlayLstCntPnl1;
  TSpeedButton *PlayLstOpenSpdBtn1, *PlyLstCloseSpdBtn1, *PlyLstSaveSpdBtn1, *PlyLstAddSpdBtn1,
      *PlyLstDelSpdBtn1, *HidePlaySpdBtn1;
  TRadioGroup* PlyLstSortRGrp1;
  TComboBox* PlyLstSrtSelCmbBx1;
  TPanel* PlyLstPnl1;
  TListBox* PlyLstItmLstBx1;
  TImage *TrkImg1, *ThmbImg1, *ThmbClkImg1, *ThmbHLImg1;
  TOpenDialog* OpenDlg1;
  TSaveDialog* SaveDlg1;
  TTimer* Timer1;
  TVxSlider* VxSlider = nullptr;

  // ---- handlers (9.101) ----
  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Exit1Click(TObject* Sender);
  void SaveLastOpen1Click(TObject* Sender);
  void SaveEqSettings1Click(TObject* Sender);
  void UseXPStyle1Click(TObject* Sender);
  void About1Click(TObject* Sender);
  // ---- playback and transport (9.102) ----
  void Timer1Timer(TObject* Sender);
  void PlayBitBtn1Click(TObject* Sender);
  void StopBitBtn1Click(TObject* Sender);
  void PauseBitBtn1Click(TObject* Sender);
  void RewBitBtn1Click(TObject* Sender);
  void VxSliderChange(TObject* Sender);
  void VxSliderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void VxSliderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void WavOutBuffDone(TMessage& Msg);
  void CloseAudioOut();
  // ---- open, close, decode, encode (9.103) ----
  void OpenSpdBtn1Click(TObject* Sender);
  void CloseSpdBtn1Click(TObject* Sender);
  void DecSpdBtn1Click(TObject* Sender);
  void EncSpdBtn1Click(TObject* Sender);
  // ---- equalizer (9.104) ----
  void EqSpdBtn1Click(TObject* Sender);
  void EqBandChange(int Entry);
  void TrkBrLGChange(TObject* Sender);
  void TrkBrRGChange(TObject* Sender);
  void LockBitBtn1Click(TObject* Sender);
  void UnlockBitBtn1Click(TObject* Sender);
  void RstEqClick(TObject* Sender);
  void RestoreEqClick(TObject* Sender);
  // ---- playlist (9.105, 9.108) ----
  void ShowPlaySpdBtn1Click(TObject* Sender);
  void HidePlaySpdBtn1Click(TObject* Sender);
  void PlayLstOpenSpdBtn1Click(TObject* Sender);
  void PlyLstCloseSpdBtn1Click(TObject* Sender);
  void PlyLstSaveSpdBtn1Click(TObject* Sender);
  void PlyLstAddSpdBtn1Click(TObject* Sender);
  void PlyLstDelSpdBtn1Click(TObject* Sender);
  void PlyLstSortRGrp1Click(TObject* Sender);
  void PlyLstSrtSelCmbBx1Click(TObject* Sender);
  void LoadLists();
  void PlyLstPlyBitBtn1Click(TObject* Sender);
  void PlyLstStpBitBtn1Click(TObject* Sender);
  void PlyLstPseBitBtn1Click(TObject* Sender);
  void PlyLstNxtBitBtn1Click(TObject* Sender);
  void PlyLstPrvBitBtn1Click(TObject* Sender);
  void PlyLstItmLstBx1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PlyLstItmLstBx1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // ---- validity, file and tag information (9.106) ----
  bool TestMP3Valid(bool DoTag);
  void FileInfo1Click(TObject* Sender);
  void TagInfo1Click(TObject* Sender);

  // ---- state (public for the tests and the dialogs that read it) ----
  bool PlayerSavLast = false;
  bool SavEq = false;
  bool NeedOpenDlg = true;
  int SavedPos = 0;
  bool WasPlaying = false, IsPaused = false, IsRewinding = false, IsOpen = false, LClip = false,
       RClip = false, DoPrev = false;
  // The press of a double click on the playlist box: the click before it chose the entry, so
  // this press and its release change nothing.
  bool ListDoublePress = false;
  String MP3PlayerFileName;
  String DecWavFileName;
  int Ratio = 1;
  std::array<float, 36> dbVal{};
  bool LockSlider = true;
  bool EqOn = false;
  String InstallDir;
  HMODULE hHordel2 = nullptr;
  bool EncDllFound = false;
  std::unique_ptr<TStringList> TitleLst, ArtistLst, AlbumLst;
  bool PlyLstOn = false;
  std::vector<TPlayLstDat> PlayLstDat;
  bool PlayTheList = false;

  // The wave-output state the player's units read, kept in the queue's fields.
  bool PlayActive() const { return Play.gfOutActive; }
  bool PlayWavOutDevOpen() const { return Play.gfWavOutDeviceOpen; }
  int PlayBuffSize() const { return Play.gfWavBuffSize; }
  const TWaveOutFields& QueueFields() const { return Play; }

  // Unit variables shared by the player's parts.
  TDecGfp* pDecGfp = nullptr;
  Byte DecFlagA = 0, DecFlagB = 0;
  DWORD SeekOffset = 0;
  std::array<float, kEqGainCount> EqGains{};

  // The codec library path: the install folder's "Brisona2", else the program's folder.
  String CodecLibraryPath(const String& DllName) const;

 protected:
  void WndProc(TMessage& Message) override;

 private:
  void BuildMenus();
  void BuildTopControls();
  void BuildEqualizer();
  void BuildPlaylistArea();
  void DrawPictures();
  void WireHandlers();
  int LoadSettings();
  int SaveSettings();
  bool BindDecoder();
  void CheckEncoder();
  void ResetPlayDevice();
  bool OpenPlayDevice();
  void EnableTransport(bool Rew, bool Play, bool Pause, bool Stop);
  void SetPlaylistTransport(bool Prev, bool Play, bool Pause, bool Stop, bool Next);
  void ApplyPrevNextRule();
  int SelectedRecord() const;
  bool OpenListEntry(bool Back);
  void MakeRecord(TPlayLstDat& Rec);
  void FillTitlesFor(const String& Name, bool ByArtist);
  void SetEqPositions(const std::array<Byte, 9>& Stored);
  void ShowLockState();
  TTrackBar* EqSlider(int i) const;
  void CloseDecoderHandles();
  Integer FillFromDecoder(int J, char* Buff, Integer MaxBytes);
  void PlayFailed();
  // What "Decode to File" says for the decoder's result (empty when it wrote the whole file).
  String DecodeFailureText(std::int32_t Result, int Err) const;

  TWaveOutQueue Queue{Play};
  int FFillIndex = 0;  // the header the queue is filling now
  bool FClosing = false;
  String PlayFailReason;  // why the decoder could not go on while playing, else empty

  // Decoder entry points, bound at start-up.
  TefInitDecoder efInitDecoder = nullptr;
  TefDispose_pDecGfp efDispose_pDecGfp = nullptr;
  TefInitDecoder2 efInitDecoder2 = nullptr;
  TefInitOutFile2 efInitOutFile2 = nullptr;
  TefDecoder efDecoder = nullptr;
  TefDecodePlayChunk efDecodePlayChunk = nullptr;
  TefRewindPlay efRewindPlay = nullptr;
  TefDecodeSeek efDecodeSeek = nullptr;
};

extern TMainForm1* MainForm1;
