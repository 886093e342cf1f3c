// The conversion dialog's state without widgets: its two modes, the PCM and EXTENSIBLE
// choices, the 18 speaker slots and the rules that tie them together (the four mode
// transitions, PrevSetting, SavedVal, CheckNonZero, OK). TCnvrtDlg shows this state in its
// controls and forwards the user's choices; tests drive it directly.
//
// Radio items that a transition removes are removed by caption, so a second round trip
// removes nothing twice. Setting a radio choice to a different item from the model's own
// code runs that choice's click rule, as the dialog's radio groups do.
#pragma once
#include <array>
#include <vector>

#include "CnvrtEngine.h"
#include "SysTypes.h"
#include "WaveHeader.h"
#include "WaveSpeakers.h"

// Message boxes the rules show; the dialog answers them with real boxes.
class TCnvrtDlgPrompts {
 public:
  virtual ~TCnvrtDlgPrompts() = default;
  virtual bool AskYesNo(const String& Text) = 0;  // confirmation, Yes and No
  virtual void Error(const String& Text) = 0;     // error, OK
  virtual void Info(const String& Text) = 0;      // information, OK
};

extern const char* const kCnvrtSlotSpeaker[kMaxExtChannels];  // "Front Left" ...
extern const char* const kCnvrtSlotCaption[kMaxExtChannels];  // "Front Left:" ...

struct TCnvrtRadio {
  std::vector<String> Items;
  int Index = -1;
  bool Visible = true;
  bool Enabled = true;
};

struct TCnvrtSlot {
  bool HasNames = false;  // items 1..n are the source names behind "Skip"
  int Index = 0;          // 0 = "Skip"
  bool ChoiceVisible = true;
  bool LabelEnabled = false;
  bool LabelVisible = true;
  String LabelCaption;
};

// The outputs the launcher reads after OK.
struct TCnvrtDlgResult {
  Word NewFormatTag = 0;
  Word NewNumChannels = 0;
  DWORD NewSampleRate = 0;
  DWORD NewAvgBytes = 0;
  Word NewBlockAlign = 0;
  Word NewBitsSample = 0;
  Word NewValidBitsPerSample = 0;
  DWORD NewChannelMask = 0;
  Integer NewPCMMonoSrc = 0;
  std::array<Byte, kMaxExtChannels> OutSrcArray{};
};

class TCnvrtDlgModel {
 public:
  TCnvrtDlgModel(const TWavFileHdr& Hdr, const TUsedChansArr& UsedChans, TCnvrtDlgPrompts& Prompts);

  // User actions (the dialog's handlers).
  void SRRGrpClick(int Index);
  void BitRGrpClick(int Index);
  void ChanRGrpClick(int Index);
  void MonoSrcClick(int Index) { MonoSrcRGrp.Index = Index; }
  void SRExtClick(int Index) { SRExtRGrp.Index = Index; }
  void BitExtClick(int Index) { BitExtRGrp.Index = Index; }
  void ExtPCMBtnClick();
  void SlotChange(int Slot, int Item);  // FL_CmbBxChange ... TBkR_CmbBxChange
  Integer CheckNonZero(int Ch);
  // OK: fills Result and returns true when the dialog closes; false (after the dialog's own
  // message) when no output channel is chosen.
  bool OKBtnClick();

  // The state the dialog shows.
  TCnvrtDlgResult Result;
  Integer SavedVal = 0;
  Integer ChanAtZero = 0;
  Integer PrevSetting[3] = {0, 0, 0};
  bool IsExtens = false;
  TWavFileHdr CnvrInpHdr;
  TUsedChansArr UsedChansArr;
  std::vector<String> InpStrLst;
  std::array<String, kMaxExtChannels> SrcNames;  // the source panel's name labels
  bool SrcNumbersShown = false;                  // number labels "1:" ... "18:"

  TCnvrtRadio SRRGrp, BitRGrp, ChanRGrp, MonoSrcRGrp, SRExtRGrp, BitExtRGrp, ChanExtRGrp;
  std::array<TCnvrtSlot, kMaxExtChannels> Slots;
  bool MapPanelVisible = false;
  String FrmtLbl;
  String ExtPCMCaption;
  bool ExtPCMVisible = true, ExtPCMEnabled = true;
  String Edit2;
  int Width = 394, Height = 452;
  bool Centre = false;  // a transition asked to centre the dialog on the screen

  bool ExtSource() const { return CnvrInpHdr.ReadType == MC16 || CnvrInpHdr.ReadType == MC24; }

 private:
  TCnvrtDlgPrompts& FPrompts;
  int NamePos(const char* Name) const;  // position in InpStrLst, -1 when absent
  void SetRadio(TCnvrtRadio& R, int Index);
  void RemoveItem(TCnvrtRadio& R, const char* Caption);
  void SetPcmGeometry();
  void ApplyDefaultMap();
  void ToExtFromPcmSource();
  void ToPcmFromPcmSource();
  void ToPcmFromExtSource();
  void ToExtFromExtSource();
  void MonoSrcRule();
  bool AskSwitch();
};

extern const char* const kCnvrtSwitchQuestion;
extern const char* const kCnvrtNoOutputText;
