#include "E2eWindows.h"

#include "E2eRun.h"
#include "EqBandDialog.h"
#include "ExtCtrls.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "TestDriver.h"
#include "U_AutoPop.h"
#include "U_ChanOrderDlg.h"
#include "U_Chorus_Real.h"
#include "U_Cnvrt.h"
#include "U_Fade.h"
#include "U_HissFltr.h"
#include "U_InsSmpl.h"
#include "U_Main.h"
#include "U_Mixer.h"
#include "U_Paste.h"
#include "U_SetVol_Real.h"
#include "U_SpecDlg.h"
#include "U_SynthEXTDlg.h"

namespace {

// A slider moved a fraction of its range from its low end (never where it stands already).
void E2eSlide(TTrackBar* T, int Num, int Den) {
  int p = T->Min() + (T->Max() - T->Min()) * Num / Den;
  if (p == T->Position()) p = p == T->Max() ? T->Min() : p + 1;
  T->SetPosition(p);
}

}  // namespace

bool E2eApplyEffect(TCustomForm* Form) {
  auto* d = dynamic_cast<TEffectDialog*>(Form);
  if (d == nullptr) return false;
  E2ePress(d->ApplyBtn);
  return true;
}

bool E2eApplyFlanger(TCustomForm* Form) {
  auto* d = dynamic_cast<TChorus_Real*>(Form);
  if (d == nullptr) return false;
  d->BaseDlyTrkBr1->SetPosition(1);
  d->SwpDlyTrkBr1->SetPosition(2);
  d->SwpRateTrkBr1->SetPosition(5);
  d->SwpTypRadGrp1->SetItemIndex(1);
  d->PreMixVolTrkBr1->SetPosition(70);
  d->SwpVolTrkBr1->SetPosition(70);
  d->FdBkVolTrkBr1->SetPosition(50);
  E2ePress(d->ApplyBtn);
  return true;
}

bool E2eApplySetVol(TCustomForm* Form) {
  auto* d = dynamic_cast<TSetVol_Real*>(Form);
  if (d == nullptr) return false;
  E2eSlide(d->Gains->GChTkBr[0], 1, 3);
  E2ePress(d->ApplyBtn);
  return true;
}

bool E2eApplyEq(TCustomForm* Form) {
  auto* d = dynamic_cast<TEqBandDialog*>(Form);
  if (d == nullptr) return false;
  for (std::size_t k = 0; k < d->BandTkBr.size(); ++k) E2eSlide(d->BandTkBr[k], 1 + static_cast<int>(k % 5), 7);
  E2ePress(d->ApplyBtn);
  return true;
}

bool E2eApplyHiss(TCustomForm* Form) {
  auto* d = dynamic_cast<THissFlter*>(Form);
  if (d == nullptr) return false;
  KvPump();
  // The first tenth of the file as the hiss reference (both channels: the lock is on).
  const int end = 40;
  d->PaintBoxMouseDown(0, mbLeft, {}, 0, 10);
  d->PaintBoxMouseMove(0, {}, end / 2, 10);
  d->PaintBoxMouseUp(0, mbLeft, {}, end, 10);
  KvClick(d->OKBtn);
  E2ePress(d->AppBtn1);
  return true;
}

bool E2eApplyAutoPop(TCustomForm* Form) {
  auto* d = dynamic_cast<TAutoPopDlg*>(Form);
  if (d == nullptr) return false;
  E2ePress(d->OKBtn);
  return true;
}

bool E2eApplyFadeIn(TCustomForm* Form) {
  auto* d = dynamic_cast<TFade1*>(Form);
  if (d == nullptr) return false;
  d->ModeRGrp->SetItemIndex(1);
  E2ePress(d->OkBtn);
  return true;
}

bool E2eConvertToMono(TCustomForm* Form) {
  auto* d = dynamic_cast<TCnvrtDlg*>(Form);
  if (d == nullptr) return false;
  d->ChanRGrp->SetItemIndex(0);
  E2ePress(d->OKBtn);
  return true;
}

bool E2eConvertTo48k(TCustomForm* Form) {
  auto* d = dynamic_cast<TCnvrtDlg*>(Form);
  if (d == nullptr) return false;
  d->SRRGrp->SetItemIndex(8);
  E2ePress(d->OKBtn);
  return true;
}

bool E2eSurround51(TCustomForm* Form) {
  auto* d = dynamic_cast<TSynthEXTDlg*>(Form);
  if (d == nullptr) return false;
  KvClick(d->RmSzOkBtn);
  d->ChRGrp->SetItemIndex(2);
  E2ePress(d->OKBtn);
  return true;
}

bool E2ePasteInsert(TCustomForm* Form) {
  if (auto* p = dynamic_cast<TPasteDlg1*>(Form)) {
    p->InsOvrRadGrp1->SetItemIndex(1);
    E2ePress(p->OKBtn);
    return true;
  }
  if (auto* i = dynamic_cast<TInsDlg1*>(Form)) {
    i->LenEdit->SetText(IntToStr(E2eFrames() / 3));
    E2ePress(i->Button1);
    return true;
  }
  return false;
}

bool E2eMixer(TCustomForm* Form, const std::string& Lane) {
  if (auto* chooser = dynamic_cast<TSpecDlg1*>(Form)) {  // the channels Add to Output takes
    KvClick(chooser->OKBtn);
    return true;
  }
  auto* m = dynamic_cast<TMxrDlg*>(Form);
  if (m == nullptr) return false;
  gE2eDialogs.OpenFiles = {Lane};
  m->InpPntBxContextPopup(1);
  KvClickMenu(m->Open1);
  gE2eDialogs.OpenFiles.clear();
  m->InpPntBxContextPopup(1);
  KvClickMenu(m->SelectAll1);
  m->InpPntBxContextPopup(1);
  KvClickMenu(m->AddtoOutput1);
  m->OutPntBx1ContextPopup(nullptr);
  E2eStartClock();
  KvClickMenu(m->OutApply1);
  KvPump();
  E2eStopClock();
  if (!m->fMixApplied) gE2eDialogs.Unexpected.push_back("Apply Mix did not mix");
  KvClick(m->OKBtn);
  return true;
}

bool E2eCombineOrder(TCustomForm* Form) {
  auto* d = dynamic_cast<TChanOrderDlg*>(Form);
  if (d == nullptr) return false;
  E2ePress(d->OKBtn);
  return true;
}
