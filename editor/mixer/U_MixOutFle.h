// The output file's parameters: open an existing file, or the format and length of a new one.
#pragma once
#include <array>

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "WaveHeader.h"

class TMixOutDlg : public TForm {
 public:
  explicit TMixOutDlg(TComponent* Owner);

  TRadioGroup* NewRGrp1;
  TCheckBox* ExtChkBx;
  TPanel* PCMPnl;
  TRadioGroup* PCMSRGrp;
  TRadioGroup* PCMBitsGrp;
  TRadioGroup* PCMChnGrp;
  TPanel* EXTPnl;
  TRadioGroup* EXTSRGrp;
  TRadioGroup* EXTBitsGrp;
  TStaticText* EXTChnSTxt;
  // FLChkBx .. TBRChkBx: one per speaker, in the bit order of the channel mask.
  std::array<TCheckBox*, kMaxExtChannels> SpkChkBx{};
  TPanel* FleLngthPnl1;
  TStaticText* LngthSTxt1;
  TEdit* LngthEdit1;
  TCheckBox* UseMemChkBx;
  TButton* OKBtn;

  void NewRGrp1Click(TObject* Sender);
  void ExtChkBxClick(TObject* Sender);

  // The speakers checked, as a channel mask, and how many.
  std::uint32_t CheckedMask(int& Count) const;
  // The sample rates of the two rate groups, by item.
  static std::uint32_t PcmRate(int Item);
  static std::uint32_t ExtRate(int Item);
};
