// Built in code: the length panel, the presets panel and the threshold panel one under the
// other, the buttons below.
#include "U_SplitTrack.h"

#include "EditDlgParts.h"
#include "SysUtils.h"

// Controls are made by the editdlg helpers with the dialog as owner. The handlers are attached
// only after every control they touch exists. The defaults (milliseconds, Custom, threshold 200 on
// 0 to 32767) match the case FormActivate sets up for widths other than 8 and 24 bits.
TSplitTrakDlg::TSplitTrakDlg(TComponent* Owner) : TForm(Owner) {
  editdlg::Dialog(this, "SplitTrakDlg", "Split Track Options...", 400, 300);
  SetHelpContext(74);
  SilTimePnl = editdlg::Panel(this, this, "SilTimePnl", 8, 8, 384, 76);
  SilTimeRGrp = editdlg::RadioGroup(this, SilTimePnl, "SilTimeRGrp", " Time Format: ", 8, 6, 200, 44,
                                    "Time or samples needed to be considered silence");
  SilTimeRGrp->SetColumns(2);
  SilTimeRGrp->Items()->Add("Milliseconds");
  SilTimeRGrp->Items()->Add("Samples");
  SilTimeRGrp->SetItemIndex(0);
  SilTimeSTxt = editdlg::StaticText(this, SilTimePnl, "SilTimeSTxt", "Silence Length Threshold:", 220, 6);
  SilTimeEdit = editdlg::Edit(this, SilTimePnl, "SilTimeEdit", "1000", 6, 220, 28, 80,
                              "Time or samples needed to be considered silence");
  STxt1 = editdlg::StaticText(this, SilTimePnl, "STxt1", "millisec.", 306, 30);

  SilPrstPnl = editdlg::Panel(this, this, "SilPrstPnl", 8, 90, 384, 56);
  SilPrstRGrp = editdlg::RadioGroup(this, SilPrstPnl, "SilPrstRGrp", " Presets: ", 8, 4, 368, 46,
                                    "Sets options to preset values");
  SilPrstRGrp->SetColumns(3);
  SilPrstRGrp->Items()->Add("Custom");
  SilPrstRGrp->Items()->Add("Tape");
  SilPrstRGrp->Items()->Add("CD");
  SilPrstRGrp->SetItemIndex(0);

  SilThValPnl = editdlg::Panel(this, this, "SilThValPnl", 8, 152, 384, 100);
  SilThValLbl = editdlg::Label(this, SilThValPnl, "SilThValLbl", "Select Silence Threshold:", 8, 8);
  SilThValEdit =
      editdlg::Edit(this, SilThValPnl, "SilThValEdit", "200", 6, 170, 4, 90, "Enter Threshold Value ");
  SilThValEdit->SetHelpContext(32);
  SilThValTrkBr = editdlg::TrackBar(this, SilThValPnl, "SilThValTrkBr", 8, 36, 368, 0, 32767, 1000);
  ZSTxt = editdlg::StaticText(this, SilThValPnl, "ZSTxt", "0", 14, 72);
  MnSTxt = editdlg::StaticText(this, SilThValPnl, "MnSTxt", "Min", 40, 72);
  MxSTxt = editdlg::StaticText(this, SilThValPnl, "MxSTxt", "Max", 340, 72);

  OKBtn = editdlg::Button(this, this, "OKBtn", "OK", 112, 264, mrOk);
  CancelBtn = editdlg::Button(this, this, "CancelBtn", "Cancel", 212, 264, mrCancel);

  OnActivate = [this](TObject* s) { FormActivate(s); };
  SilThValTrkBr->OnChange = [this](TObject* s) { SilThValTrkBrChange(s); };
  SilTimeRGrp->OnClick = [this](TObject* s) { SilTimeRGrpClick(s); };
  SilPrstRGrp->OnClick = [this](TObject* s) { SilPrstRGrpClick(s); };
  editdlg::FollowEditWithBar(SilThValEdit, SilThValTrkBr);
  DoCreate();
}

// The edit is written directly as well, because the track bar's change handler writes nothing
// while the bar is disabled.
void TSplitTrakDlg::SetThreshold(int Value) {
  SilThValTrkBr->SetPosition(Value);
  SilThValEdit->SetText(IntToStr(Value));
}

// Runs on each activation but does its work once, guarded by InitSuccessful, so RdType must be set
// before the dialog is first shown. The track bar range follows the read type: MC24 gets 0 to
// 8388607, M8 and S8 get 0 to 127, and anything else gets 0 to 32767, each with its own starting
// threshold.
void TSplitTrakDlg::FormActivate(TObject*) {
  if (InitSuccessful) return;
  ReadType = static_cast<TReadType>(RdType);
  // For MC16 and MC24 the presets panel and its radio group are disabled, so only custom values
  // can be entered.
  if (ReadType == MC16 || ReadType == MC24) {
    SilPrstPnl->SetEnabled(false);
    SilPrstRGrp->SetEnabled(false);
  }
  if (ReadType == MC24) {
    SilThValTrkBr->SetRange(0, 8388607);
    SilThValEdit->SetMaxLength(8);
    SetThreshold(50000);
  } else if (ReadType == M8 || ReadType == S8) {
    SilThValTrkBr->SetRange(0, 127);
    SilThValEdit->SetMaxLength(4);
    SetThreshold(1);
  } else {
    SilThValTrkBr->SetRange(0, 32767);
    SilThValEdit->SetMaxLength(6);
    SetThreshold(200);
  }
  InitSuccessful = true;
}

void TSplitTrakDlg::SilThValTrkBrChange(TObject*) {
  // Moved from the edit (disabled meanwhile): what the user typed stays as typed.
  if (!SilThValTrkBr->Enabled()) return;
  SilThValEdit->SetText(IntToStr(SilThValTrkBr->Position()));
}

// The click arrives with ItemIndex already on the new format, so the typed length is converted
// into it with integer math. For example, 1000 ms at 44100 Hz gives 1000 * 44100 / 1000 = 44100
// samples, and 10 samples give 10 * 1000 / 44100 = 0 ms. With SampleRate 0 only the caption
// changes.
void TSplitTrakDlg::SilTimeRGrpClick(TObject*) {
  const bool samples = SilTimeRGrp->ItemIndex() == 1;
  Int64 v64 = 0;
  // An entry that is not a number is left as typed; OK reports it.
  if (TryStrToInt64(SilTimeEdit->Text(), v64) && SampleRate != 0) {
    const auto v = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v64));
    const std::uint32_t out = samples ? v * SampleRate / 1000u : v * 1000u / SampleRate;
    SilTimeEdit->SetText(UIntToStr(out));
  }
  STxt1->SetCaption(samples ? "samples." : "millisecs.");
}

void TSplitTrakDlg::SilPrstRGrpClick(TObject*) {
  const int preset = SilPrstRGrp->ItemIndex();
  const bool custom = preset == 0;
  int th;
  // Thresholds come from BitsSample, not ReadType. 24-bit gives Custom 50000, Tape 1 and CD 0;
  // 16-bit gives CD 10 and 200 otherwise; any other width gives CD 0 and 1 otherwise.
  if (BitsSample == 24)
    th = preset == 0 ? 50000 : preset == 1 ? 1 : 0;
  else if (BitsSample == 16)
    th = preset == 2 ? 10 : 200;
  else
    th = preset == 2 ? 0 : 1;
  SetThreshold(th);
  if (custom) {
    const bool samples = SilTimeRGrp->ItemIndex() == 1;
    // Custom resets the length to one second in the current format: SampleRate samples or 1000 ms.
    SilTimeEdit->SetText(samples ? UIntToStr(SampleRate) : String("1000"));
    STxt1->SetCaption(samples ? "samples." : "millisecs.");
  } else {
    // Switching the time format converts nothing here: the preset's length follows.
    auto onClick = SilTimeRGrp->OnClick;
    SilTimeRGrp->OnClick = nullptr;
    SilTimeRGrp->SetItemIndex(0);
    SilTimeRGrp->OnClick = onClick;
    SilTimeEdit->SetText(preset == 1 ? "1000" : "500");
    STxt1->SetCaption("millisecs.");
  }
  // Both editable panels are enabled only for Custom, so a preset's threshold and length stay as
  // the preset set them.
  SilThValPnl->SetEnabled(custom);
  SilTimePnl->SetEnabled(custom);
}
