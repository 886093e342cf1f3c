// TCnvrtDlg: the modal dialog of "Format Conversion...". It shows the source file's name and
// format, offers the output formats the source allows and maps each speaker slot of an
// EXTENSIBLE output to a source channel. Its rules live in TCnvrtDlgModel; the form shows
// the model's state and forwards the user's choices. After OK the public New* fields and
// OutSrcArray hold the result.
#pragma once
#include <array>

#include "CnvrtDlgModel.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TCnvrtDlg : public TForm, private TCnvrtDlgPrompts {
 public:
  // CustCreate: copies both records at once and keeps no reference to them.
  TCnvrtDlg(TComponent* Owner, const TWavFileHdr* xInpHdrPtr, const TUsedChansArr* xUsedChansArrPtr,
            const String& xFleName);

  TLabel* FleNameLbl;
  TLabel* FleFrmtLbl;
  TEdit* Edit1;
  TEdit* Edit2;
  TLabel* FrmtLbl;
  TRadioGroup* SRRGrp;
  TRadioGroup* BitRGrp;
  TRadioGroup* ChanRGrp;
  TRadioGroup* MonoSrcRGrp;
  TRadioGroup* SRExtRGrp;
  TRadioGroup* BitExtRGrp;
  TRadioGroup* ChanExtRGrp;
  TButton* ExtPCMBtn;
  TPanel* SrcPnl;
  std::array<TLabel*, kMaxExtChannels> SrcNumLbl{};  // "1:" ... "18:"
  std::array<TLabel*, kMaxExtChannels> SrcChnLbl{};  // FL_SrcChnLbl ... TBkR_SrcChnLbl
  TPanel* DstPnl;
  std::array<TComboBox*, kMaxExtChannels> CmbBx{};  // FL_CmbBx ... TBkR_CmbBx, slot order
  std::array<TLabel*, kMaxExtChannels> OutLbl{};    // FL_OutLbl ... TBkR_OutLbl
  TButton* OKBtn;
  TButton* CancelBtn;

  // Outputs, read after OK.
  std::array<Byte, kMaxExtChannels> OutSrcArray{};
  Word NewFormatTag = 0;
  Word NewNumChannels = 0;
  DWORD NewSampleRate = 0;
  DWORD NewAvgBytes = 0;
  Word NewBlockAlign = 0;
  Word NewBitsSample = 0;
  Word NewValidBitsPerSample = 0;
  DWORD NewChannelMask = 0;
  Integer NewPCMMonoSrc = 0;

  void ChanRGrpClick(TObject* Sender);
  void SRRGrpClick(TObject* Sender);
  void BitRGrpClick(TObject* Sender);
  void ExtPCMBtnClick(TObject* Sender);
  // FL_CmbBxChange ... TBkR_CmbBxChange: one family, member Slot serves slot Slot.
  void CmbBxChange(int Slot);
  void OKBtnClick(TObject* Sender);
  Integer CheckNonZero(Integer Ch) { return Model.CheckNonZero(Ch); }

  TCnvrtDlgModel Model;

 private:
  bool FShowing = false;  // the form is being set from the model: its events change nothing
  void ShowModel();
  bool AskYesNo(const String& Text) override;
  void Error(const String& Text) override;
  void Info(const String& Text) override;
};
