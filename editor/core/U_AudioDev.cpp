// Built in code: the PCM group and the EXTENSIBLE group, each with its two choices and the
// DirectSound device list; two notes; OK and Cancel.
#include "U_AudioDev.h"

#include <algorithm>

namespace {

// Owned by Form but shown inside Parent, which may be a group box rather than the form.
template <class T>
T* AudioDevMake(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                int Height) {
  auto* c = new T(Form);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

TStaticText* AudioDevText(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                          int Top, int Width) {
  auto* t = AudioDevMake<TStaticText>(Form, Parent, Name, Left, Top, Width, 17);
  // AutoSize off keeps the given width; AudioDevFitLabel turns it back on where a list follows the
  // label.
  t->SetAutoSize(false);
  t->SetCaption(Caption);
  return t;
}

// The label takes the width of its text and the list starts after it, so neither covers
// the other in any font.
void AudioDevFitLabel(TStaticText* Label, TComboBox* List) {
  // The list's right edge stays fixed, and only its left edge moves.
  const int right = List->Left() + List->Width();
  Label->SetAutoSize(true);
  // For example, a label at 28 that sizes to 160 wide ends at 188, so the list starts at 192 and
  // narrows from 268 to 260 (right edge 452). A narrower label leaves the list at 184.
  const int left = std::max(List->Left(), Label->Left() + Label->Width() + 4);
  List->SetBounds(left, List->Top(), right - left, List->Height());
}

void AudioDevFillList(TComboBox* List, const TStrings* Names) {
  // Drop-down list style lets the user pick only a listed device and never type one.
  List->SetStyle(csDropDownList);
  // A null name list leaves the list empty and nothing selected.
  if (Names != nullptr) {
    for (Integer i = 0; i < Names->Count(); ++i) List->Items()->Add(Names->Strings(i));
  }
  // The first device is selected only when there is at least one.
  if (List->Items()->Count() > 0) List->SetItemIndex(0);
}

// A group's label and list follow its DirectSound button; leaving DirectSound goes back to
// the first device.
void AudioDevFollow(TRadioButton* DsBtn, TStaticText* Label, TComboBox* List, bool ToFirst) {
  // Label and list are enabled only while the group's DirectSound button is checked.
  Label->SetEnabled(DsBtn->Checked());
  List->SetEnabled(DsBtn->Checked());
  // Only the non-DirectSound buttons pass ToFirst, so leaving DirectSound resets the choice to the
  // first device.
  if (ToFirst && List->Items()->Count() > 0) List->SetItemIndex(0);
}

}  // namespace

TAudioDevDlg::TAudioDevDlg(TComponent* Owner, const TStrings* xDevList, Integer xPCMSndDev,
                           Integer xEXTSndDev)
    : TForm(Owner) {
  SetName("AudioDevDlg");
  SetCaption("Audio Playback Device Dialog...");
  SetHelpContext(80);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(480);
  SetClientHeight(336);

  OKBtn = AudioDevMake<TButton>(this, this, "OKBtn", 148, 300, 75, 25);
  OKBtn->SetCaption("OK");
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  CancelBtn = AudioDevMake<TButton>(this, this, "CancelBtn", 256, 300, 75, 25);
  CancelBtn->SetCaption("Cancel");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  PCMGrpBx = AudioDevMake<TGroupBox>(this, this, "PCMGrpBx", 8, 8, 464, 112);
  PCMGrpBx->SetCaption(" PCM Encoded File Playback Device: ");
  PCM_WA_RBtn = AudioDevMake<TRadioButton>(this, PCMGrpBx, "PCM_WA_RBtn", 12, 20, 440, 17);
  PCM_WA_RBtn->SetCaption("Playback PCM files using Conventional Wave Audio");
  PCM_DS_RBtn = AudioDevMake<TRadioButton>(this, PCMGrpBx, "PCM_DS_RBtn", 12, 42, 440, 17);
  PCM_DS_RBtn->SetCaption("Playback PCM files using Direct Sound");
  PCM_CmbBx = AudioDevMake<TComboBox>(this, PCMGrpBx, "PCM_CmbBx", 184, 74, 268, 21);
  STxt1 = AudioDevText(this, PCMGrpBx, "STxt1", "Choose Direct Sound Device:", 28, 76, 152);
  // Starts disabled; it changes only when a PCM button is clicked.
  STxt1->SetEnabled(false);
  // Fitted after the caption is set, because the fit measures the label's text.
  AudioDevFitLabel(STxt1, PCM_CmbBx);

  ExtGrpBx = AudioDevMake<TGroupBox>(this, this, "ExtGrpBx", 8, 128, 464, 120);
  ExtGrpBx->SetCaption(" EXTensible Encoded File Playback Device: ");
  EXT_DS_RBtn = AudioDevMake<TRadioButton>(this, ExtGrpBx, "EXT_DS_RBtn", 12, 20, 440, 17);
  EXT_DS_RBtn->SetCaption("Playback EXTensible files using Direct Sound");
  EXT_DS_RBtn->SetHint("Playback EXTensible files using Direct Sound - all supported channels played");
  EXT_CmbBx = AudioDevMake<TComboBox>(this, ExtGrpBx, "EXT_CmbBx", 184, 46, 268, 21);
  STxt2 = AudioDevText(this, ExtGrpBx, "STxt2", "Choose Direct Sound Device:", 28, 48, 152);
  AudioDevFitLabel(STxt2, EXT_CmbBx);
  EXT_WYS_RBtn = AudioDevMake<TRadioButton>(this, ExtGrpBx, "EXT_WYS_RBtn", 12, 84, 440, 17);
  EXT_WYS_RBtn->SetCaption("\"What You See\" Playback of EXTensible files (uses Conventional Wave Audio)");
  EXT_WYS_RBtn->SetHint("Plays the visible editor channels only");

  STxt3 = AudioDevText(this, this, "STxt3", "NOTE:  PCM = Max 2 Channel, 8 or16 bit conventional Wave Audio",
                       16, 256, 456);
  STxt4 =
      AudioDevText(this, this, "STxt4", "EXTensible = Multi-Channel, 16 or 24 bit Wave Audio", 16, 276, 456);

  // Both lists get the same device names.
  AudioDevFillList(PCM_CmbBx, xDevList);
  AudioDevFillList(EXT_CmbBx, xDevList);
  // Any other kind value, such as 0 for the EXTENSIBLE kind, leaves every button of that group
  // unchecked.
  if (xPCMSndDev == 0) PCM_WA_RBtn->SetChecked(true);
  if (xPCMSndDev == 1) PCM_DS_RBtn->SetChecked(true);
  if (xEXTSndDev == 1) EXT_WYS_RBtn->SetChecked(true);
  if (xEXTSndDev == 2) EXT_DS_RBtn->SetChecked(true);
  // The initial enabling follows the DirectSound buttons and keeps the first-device selection.
  PCM_CmbBx->SetEnabled(PCM_DS_RBtn->Checked());
  EXT_CmbBx->SetEnabled(EXT_DS_RBtn->Checked());
  STxt2->SetEnabled(EXT_DS_RBtn->Checked());

  // Handlers are attached last, so the SetChecked calls above run none of them.
  PCM_WA_RBtn->OnClick = [this](TObject* s) { PCM_WA_RBtnClick(s); };
  PCM_DS_RBtn->OnClick = [this](TObject* s) { PCM_DS_RBtnClick(s); };
  EXT_WYS_RBtn->OnClick = [this](TObject* s) { EXT_WYS_RBtnClick(s); };
  EXT_DS_RBtn->OnClick = [this](TObject* s) { EXT_DS_RBtnClick(s); };
}

void TAudioDevDlg::PCM_WA_RBtnClick(TObject*) { AudioDevFollow(PCM_DS_RBtn, STxt1, PCM_CmbBx, true); }
void TAudioDevDlg::PCM_DS_RBtnClick(TObject*) { AudioDevFollow(PCM_DS_RBtn, STxt1, PCM_CmbBx, false); }
void TAudioDevDlg::EXT_WYS_RBtnClick(TObject*) { AudioDevFollow(EXT_DS_RBtn, STxt2, EXT_CmbBx, true); }
void TAudioDevDlg::EXT_DS_RBtnClick(TObject*) { AudioDevFollow(EXT_DS_RBtn, STxt2, EXT_CmbBx, false); }
