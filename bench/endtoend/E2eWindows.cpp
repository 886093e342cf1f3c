/*
 * Answers the modal forms of the benchmark's commands: each answer casts the form to the dialog it
 * expects, sets its controls, then presses the command's button through E2ePress, so the clock
 * starts at that press. E2eAs does the cast and reports whether the form was handled; E2eSlide
 * moves a slider to a given fraction. The mixer's answer drives its whole session itself and
 * starts and stops the clock around Apply Mix alone.
 */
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
  // Integer arithmetic: Min 0, Max 30 and 1/3 give 10; at 10 already it moves to 11, and at Max it
  // moves to Min.
  int p = T->Min() + (T->Max() - T->Min()) * Num / Den;
  if (p == T->Position()) p = p == T->Max() ? T->Min() : p + 1;
  T->SetPosition(p);
}

// Answers Form when it is a T: Answer sets it up and presses its button.
template <class T, class Fn>
bool E2eAs(TCustomForm* Form, Fn&& Answer) {
  // A null cast returns false, so E2eAnswerModal records the window as unexpected and cancels it.
  auto* d = dynamic_cast<T*>(Form);
  if (d != nullptr) Answer(*d);
  return d != nullptr;
}

}  // namespace

bool E2eApplyEffect(TCustomForm* Form) {
  return E2eAs<TEffectDialog>(Form, [](TEffectDialog& d) { E2ePress(d.ApplyBtn); });
}

bool E2eApplyFlanger(TCustomForm* Form) {
  return E2eAs<TChorus_Real>(Form, [](TChorus_Real& d) {
    d.BaseDlyTrkBr1->SetPosition(1);
    d.SwpDlyTrkBr1->SetPosition(2);
    d.SwpRateTrkBr1->SetPosition(5);
    d.SwpTypRadGrp1->SetItemIndex(1);
    d.PreMixVolTrkBr1->SetPosition(70);
    d.SwpVolTrkBr1->SetPosition(70);
    d.FdBkVolTrkBr1->SetPosition(50);
    E2ePress(d.ApplyBtn);
  });
}

bool E2eApplySetVol(TCustomForm* Form) {
  return E2eAs<TSetVol_Real>(Form, [](TSetVol_Real& d) {
    E2eSlide(d.Gains->GChTkBr[0], 1, 3);
    E2ePress(d.ApplyBtn);
  });
}

bool E2eApplyEq(TCustomForm* Form) {
  return E2eAs<TEqBandDialog>(Form, [](TEqBandDialog& d) {
    // Band k goes to (1 + k % 5) / 7 of its range: bands 0 to 4 get 1/7 to 5/7, and band 5 starts
    // again at 1/7.
    for (std::size_t k = 0; k < d.BandTkBr.size(); ++k) E2eSlide(d.BandTkBr[k], 1 + static_cast<int>(k % 5), 7);
    E2ePress(d.ApplyBtn);
  });
}

bool E2eApplyHiss(TCustomForm* Form) {
  return E2eAs<THissFlter>(Form, [](THissFlter& d) {
    // Pending messages are handled before the paint box is dragged.
    KvPump();
    // The first 40 pixels of the file as the hiss reference (both channels: the lock is on).
    d.PaintBoxMouseDown(0, mbLeft, {}, 0, 10);
    d.PaintBoxMouseMove(0, {}, 20, 10);
    d.PaintBoxMouseUp(0, mbLeft, {}, 40, 10);
    // OK is clicked untimed; the clock starts only at the apply button.
    KvClick(d.OKBtn);
    E2ePress(d.AppBtn1);
  });
}

bool E2eApplyAutoPop(TCustomForm* Form) {
  return E2eAs<TAutoPopDlg>(Form, [](TAutoPopDlg& d) { E2ePress(d.OKBtn); });
}

bool E2eApplyFadeIn(TCustomForm* Form) {
  return E2eAs<TFade1>(Form, [](TFade1& d) {
    d.ModeRGrp->SetItemIndex(1);
    E2ePress(d.OkBtn);
  });
}

bool E2eConvertToMono(TCustomForm* Form) {
  return E2eAs<TCnvrtDlg>(Form, [](TCnvrtDlg& d) {
    d.ChanRGrp->SetItemIndex(0);
    E2ePress(d.OKBtn);
  });
}

bool E2eConvertTo48k(TCustomForm* Form) {
  return E2eAs<TCnvrtDlg>(Form, [](TCnvrtDlg& d) {
    d.SRRGrp->SetItemIndex(8);
    E2ePress(d.OKBtn);
  });
}

bool E2eSurround(TCustomForm* Form, int Layout) {
  return E2eAs<TSynthEXTDlg>(Form, [Layout](TSynthEXTDlg& d) {
    KvClick(d.RmSzOkBtn);
    d.ChRGrp->SetItemIndex(Layout);
    E2ePress(d.OKBtn);
  });
}

bool E2ePasteInsert(TCustomForm* Form) {
  return E2eAs<TPasteDlg1>(Form, [](TPasteDlg1& d) {
           d.InsOvrRadGrp1->SetItemIndex(1);
           E2ePress(d.OKBtn);
         }) ||
         E2eAs<TInsDlg1>(Form, [](TInsDlg1& d) {
           // A third of the frames, for example 1000000 for a file of 3000000.
           d.LenEdit->SetText(IntToStr(E2eFrames() / 3));
           E2ePress(d.Button1);
         });
}

bool E2eMixer(TCustomForm* Form, const std::string& Lane) {
  // The channels Add to Output takes, as offered.
  if (E2eAs<TSpecDlg1>(Form, [](TSpecDlg1& d) { KvClick(d.OKBtn); })) return true;
  auto* m = dynamic_cast<TMxrDlg*>(Form);
  if (m == nullptr) return false;
  // Set only around the mixer's Open so that its dialog chooses Lane.
  gE2eDialogs.OpenFiles = {Lane};
  m->InpPntBxContextPopup(1);
  KvClickMenu(m->Open1);
  gE2eDialogs.OpenFiles.clear();
  m->InpPntBxContextPopup(1);
  KvClickMenu(m->SelectAll1);
  m->InpPntBxContextPopup(1);
  KvClickMenu(m->AddtoOutput1);
  m->OutPntBx1ContextPopup(nullptr);
  // Only Apply Mix and the pump after it are timed; the OK that saves comes after the stop.
  E2eStartClock();
  KvClickMenu(m->OutApply1);
  KvPump();
  E2eStopClock();
  // Recorded as unexpected so that E2eCheck fails the run.
  if (!m->fMixApplied) gE2eDialogs.Unexpected.push_back("Apply Mix did not mix");
  KvClick(m->OKBtn);
  return true;
}

bool E2eCombineOrder(TCustomForm* Form) {
  return E2eAs<TChanOrderDlg>(Form, [](TChanOrderDlg& d) { E2ePress(d.OKBtn); });
}
