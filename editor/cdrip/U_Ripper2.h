// The CD ripping dialog: four pages in one window (tracks, drive settings, ripping progress,
// rip-and-play test), the drive's own play, the drive test and the play test through wave
// output. Its code is split by concern: U_Ripper2.cpp (the form, pages, messages, binding),
// U_Ripper2_Settings.cpp (drive table and settings page), U_Ripper2_Rip.cpp (table of contents
// and ripping), U_Ripper2_Play.cpp (CD play, drive test, rip-and-play test).
#pragma once
#include <array>
#include <memory>

#include "AspiLink.h"
#include "CdDriveTable.h"
#include "CdRipReader.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "U_Ripper2Vars.h"
#include "WaveOutQueue.h"

class TRipperDlg : public TForm {
 public:
  explicit TRipperDlg(TComponent* Owner);  // CustCreate
  ~TRipperDlg() override;                  // Destroy

  // ---- track page ----
  TPanel* RipperPnl1;
  TListBox* CDLstBx1;
  TListBox* TrkLstBx1;
  TLabel* TmeLbl1;
  TStaticText* TmeSTxt1;
  TButton* RipTkBtn1;
  TButton* PlayStopBtn1;
  TButton* ReFrshBtn1;
  TButton* OpnClsBtn1;
  TButton* SetBtn1;
  TButton* CancelBtn;
  // ---- settings page ----
  TPanel* CdSetUpPnl1;
  TListBox* CDLstBx2;
  TListBox* DrvTypeLstBx1;
  TListBox* RdMthdLstBx1;
  TListBox* SetSpdLstBx1;
  TRadioGroup* InfcRGrp1;
  TRadioGroup* EndianRGrp1;
  TRadioGroup* EnModeRadGrp1;
  TEdit* RdSpdEdit1;
  TEdit* RdSctEdit1;
  TEdit* RdOvLpEdit1;
  TEdit* CompSctEdit1;
  TEdit* StrtOffEdit1;
  TEdit* EndOffEdit1;
  TEdit* SUTEdit1;
  TEdit* RTryEdit1;
  TCheckBox* JtrChkBx1;
  TCheckBox* MltRdEnChkBx1;
  TCheckBox* SwpChkBx1;
  TButton* ApplyBtn1;
  TButton* OKBtn;
  TButton* CnclBtn2;
  TButton* DfltBtn1;
  TButton* AutoBtn1;
  TButton* DrvInfBtn1;
  TButton* TstBtn1;
  // ---- progress page ----
  TPanel* RipPrgPnl1;
  TLabel* RipPrgLbl1;
  TStaticText* RipPrgSTxt1;
  TLabel* RipErrLbl1;
  TStaticText* RipErrSTxt1;
  TProgressBar* RipPrgBr1;
  // ---- rip-and-play page ----
  TPanel* RipPlayTstPnl1;
  TStaticText* RipPlaySTxt1;
  TStaticText* RipPlaySTxt2;
  TSaveDialog* RipFleDlg1;

  // ---- public fields ----
  Integer fR2Err = 0;  // -1: library or entry point missing; else LoadDriveTable (0 or 3)
  Byte fR2LastASPIError = 0;

  // ---- handlers ----
  void FormClose(TObject* Sender, TCloseAction& Action);
  void CDLstBx1Click(TObject* Sender);
  void RipTkBtn1Click(TObject* Sender);
  void PlayStopBtn1Click(TObject* Sender);
  void ReFrshBtn1Click(TObject* Sender);
  void OpnClsBtn1Click(TObject* Sender);
  void SetBtn1Click(TObject* Sender);
  void TstBtn1Click(TObject* Sender);
  void CDLstBx2Click(TObject* Sender);
  void DrvTypeLstBx1Click(TObject* Sender);
  void ApplyBtn1Click(TObject* Sender);
  void OKBtnClick(TObject* Sender);
  void CnclBtn2Click(TObject* Sender);
  void DfltBtn1Click(TObject* Sender);
  void AutoBtn1Click(TObject* Sender);
  void DrvInfBtn1Click(TObject* Sender);

  // ---- operations ----
  bool BindASPI();
  Integer ReadTocToTrackList();
  // The dialog's copy of the wave-output queue for the rip-and-play test.
  bool OpenAudioOut();
  void CloseAudioOut();
  bool WavOutReadBuff(Integer BufIdx, Integer ByteCount);
  void WavOutBuffDone(TMessage& Msg);

  enum class TPage { Tracks, Settings, Progress, PlayTest };
  void ShowPage(TPage Page);
  TPage Page() const { return FPage; }
  bool RipPlayActive() const { return FRipPlayActive; }

 protected:
  void WndProc(TMessage& Message) override;

 private:
  void BuildTrackPage();
  void BuildSettingsPage();
  void BuildProgressPages();
  // The progress page as a new rip starts: 0 %, no bit errors, an empty bar.
  void ResetRipProgress();
  void WireHandlers();
  void FillSettingsPage();
  void TakeSettingsPage();  // Apply and OK
  void EnableMethodControls(bool Enable);
  void ShowTypeResults();
  void EnableTrackButtons(bool Enable);
  // The first selected audio line (later selections cleared as the walk passes them); -1.
  Integer FirstSelectedAudio();
  // A rip, drive test or play test could not go on: density off, tray unlocked, not busy.
  void UndoPreparedRip();
  bool CheckRipSettings();
  void EndPlayTest();
  Integer FillFromRip(char* Buff, Integer MaxBytes);
  void DriveTest(Integer Track);
  void RipPlayTest();

  // Private fields of the play test.
  Integer PlayTrk = 0;
  Integer PlayErr = 0;
  WAVEFORMATEX RipPlayWavFmtEx{};
  TWaveOutFields RipPlay;  // headers, buffers, handles, ring index and buffer counts
  bool FRipPlayActive = false;

  TPage FPage = TPage::Tracks;
  bool FBound = false;
  bool FPlayEnded = true;
  TDialogCdMessages FMessages;
  TAspiLink FLink;
  TCdDrive FDrive;
  TCdDriveTable FTable;
  TRipReader FReader;
  TWaveOutQueue FQueue;
};
