// The equalizer panel: nine slider positions turned into the gain factors the decoder applies
// with every chunk, the linked left and right gains, reset and restore, showing and hiding.
#include "PlayerMath.h"
#include "Registry.h"
#include "U_Brisona2Main.h"

TTrackBar* TMainForm1::EqSlider(int i) const {
  TTrackBar* const bars[9] = {TrkBr50,  TrkBr140, TrkBr375, TrkBr1k, TrkBr23k,
                              TrkBr53k, TrkBr12k, TrkBrLG,  TrkBrRG};
  return bars[i];
}

void TMainForm1::EqBandChange(int Entry) {
  TEdit* const edits[7] = {Eq50Edit1, Eq140Edit1, Eq375Edit1, Eq1kEdit1, Eq23kEdit1, Eq53kEdit1, Eq12kEdit1};
  const int pos = EqSlider(Entry)->Position();
  EqGains[static_cast<std::size_t>(Entry)] = dbVal[static_cast<std::size_t>(15 - pos)];
  edits[Entry]->SetText(EqValueText(pos));
}

void TMainForm1::TrkBrLGChange(TObject*) {
  EqGains[7] = dbVal[static_cast<std::size_t>(19 - TrkBrLG->Position())];
  EqLGEdit1->SetText(EqValueText(TrkBrLG->Position()));
  if (!LockSlider) return;
  TrkBrRG->SetPosition(TrkBrLG->Position());
  EqGains[8] = EqGains[7];
  EqRGEdit1->SetText(EqValueText(TrkBrRG->Position()));
}

void TMainForm1::TrkBrRGChange(TObject*) {
  EqGains[8] = dbVal[static_cast<std::size_t>(19 - TrkBrRG->Position())];
  EqRGEdit1->SetText(EqValueText(TrkBrRG->Position()));
  if (!LockSlider) return;
  TrkBrLG->SetPosition(TrkBrRG->Position());
  EqGains[7] = EqGains[8];
  EqLGEdit1->SetText(EqValueText(TrkBrLG->Position()));
}

void TMainForm1::ShowLockState() {
  LockBitBtn1->SetVisible(LockSlider);
  UnlockBitBtn1->SetVisible(!LockSlider);
}

void TMainForm1::LockBitBtn1Click(TObject*) {
  LockSlider = false;
  ShowLockState();
}

void TMainForm1::UnlockBitBtn1Click(TObject*) {
  LockSlider = true;
  ShowLockState();
  TrkBrLG->SetPosition(0);
  // Relinking when the left gain already stands at 0 fires no change: the right one joins it
  // here, so the pair is linked at the same position either way.
  TrkBrRG->SetPosition(0);
}

void TMainForm1::SetEqPositions(const std::array<Byte, 9>& Stored) {
  // A stored byte outside 1 to 31 is no position: that slider goes to 0.
  for (int i = 0; i < 9; ++i) {
    const int b = Stored[static_cast<std::size_t>(i)];
    EqSlider(i)->SetPosition(b >= 1 && b <= 31 ? b - 16 : 0);
  }
}

void TMainForm1::RstEqClick(TObject*) {
  for (int i = 0; i < 9; ++i) EqSlider(i)->SetPosition(0);
}

void TMainForm1::RestoreEqClick(TObject*) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  try {
    // Saved values of another kind or size count as none.
    std::array<Byte, 9> v{};
    if (!reg.KeyExists(kPlayerKey) || !reg.OpenKey(kPlayerKey, false) ||
        !RegTryReadBinary(reg, "SavedEqVals", v.data(), 9))
      return;
    LockSlider = RegReadBoolDef(reg, "Lock", false);
    ShowLockState();  // the buttons follow the restored link, as everywhere else
    SetEqPositions(v);
    reg.CloseKey();
  } catch (const ERegistryException&) {
    MessageDlg("Can NOT Open Registry!!!", mtError, {mbOK}, 0);
  }
}

void TMainForm1::EqSpdBtn1Click(TObject*) {
  SetWidth(PlyLstOn ? 640 : 362);
  if (EqOn) {
    EqOn = false;
    EqPnl1->SetEnabled(false);
    EqPnl1->SetVisible(false);
    SepPnl1->SetHeight(212);
    if (PlyLstOn) PlyLstPnl1->SetHeight(105);
    SetHeight(280);
    return;
  }
  SetHeight(430);
  SepPnl1->SetHeight(364);
  if (PlyLstOn) PlyLstPnl1->SetHeight(255);
  EqOn = true;
  EqPnl1->SetVisible(true);
  EqPnl1->SetEnabled(true);
  for (int i = 0; i < 9; ++i) {
    TTrackBar* tb = EqSlider(i);
    tb->ClearTicks();
    for (int t : {12, 9, 6, 3, 0, -3, -6, -9, -12}) tb->SetTick(t);
  }
}
