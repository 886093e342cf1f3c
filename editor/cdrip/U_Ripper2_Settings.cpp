// The settings page: one drive's parameters, its type defaults, detection again, and the
// capabilities dialog.
#include "Dialogs.h"
#include "Registry.h"
#include "SysUtils.h"
#include "U_Ripper2.h"
#include "U_Show2a.h"

namespace {
// The drive type list's index of the user-defined type; it only works while the list order matches
// TDrvType.
constexpr int kUserDefined = static_cast<int>(TDrvType::USER_DEF);
}

void TRipperDlg::EnableMethodControls(bool Enable) {
  for (TWinControl* c :
       std::initializer_list<TWinControl*>{RdMthdLstBx1, SetSpdLstBx1, InfcRGrp1, EndianRGrp1, EnModeRadGrp1})
    c->SetEnabled(Enable);
}

void TRipperDlg::ShowTypeResults() {
  const TDrvTbl& t = RipUnit.Active().DrvTbl;
  // A drive type beyond the listed ones clears the selection (-1) rather than pointing at a wrong
  // line.
  DrvTypeLstBx1->SetItemIndex(static_cast<int>(t.DrvType) < kListedDrvTypes ? static_cast<int>(t.DrvType)
                                                                            : -1);
  RdMthdLstBx1->SetItemIndex(static_cast<int>(t.RdMethod));
  SetSpdLstBx1->SetItemIndex(static_cast<int>(t.SetSpd));
  EndianRGrp1->SetItemIndex(static_cast<int>(t.Endian));
  EnModeRadGrp1->SetItemIndex(static_cast<int>(t.EnblMode));
}

// Copies the active drive's parameters into the page. The method controls are editable only when
// the type is user-defined.
void TRipperDlg::FillSettingsPage() {
  const TCDRomParams& p = RipUnit.Active();
  RdSpdEdit1->SetText(IntToStr(p.Spd));
  RdSctEdit1->SetText(IntToStr(p.ReadSect));
  RdOvLpEdit1->SetText(IntToStr(p.OvrlpSect));
  CompSctEdit1->SetText(IntToStr(p.CompSect));
  StrtOffEdit1->SetText(IntToStr(p.OffsStrt));
  EndOffEdit1->SetText(IntToStr(p.OffsEnd));
  SUTEdit1->SetText(IntToStr(p.SpinUpTime));
  RTryEdit1->SetText(IntToStr(p.ASPIRetries));
  JtrChkBx1->SetChecked(p.JitCor);
  MltRdEnChkBx1->SetChecked(p.MultiRdEn);
  SwpChkBx1->SetChecked(p.SwapLRChan);
  ShowTypeResults();
  InfcRGrp1->SetItemIndex(p.DrvTbl.ATAPI ? 0 : 1);
  EnableMethodControls(p.DrvTbl.DrvType == TDrvType::USER_DEF);
}

// Copies the track page's drive list and adopts its choice as the active drive when valid.
// Otherwise the previous ActiveCD stays and is shown.
void TRipperDlg::SetBtn1Click(TObject*) {
  ShowPage(TPage::Settings);
  CDLstBx2->Items()->Assign(*CDLstBx1->Items());
  if (CDLstBx1->ItemIndex() >= 0 && CDLstBx1->ItemIndex() < static_cast<int>(RipUnit.CDRomTbl.size()))
    RipUnit.ActiveCD = CDLstBx1->ItemIndex();
  CDLstBx2->SetItemIndex(RipUnit.ActiveCD);
  FillSettingsPage();
}

void TRipperDlg::DrvTypeLstBx1Click(TObject*) {
  // Unlocks the method controls as soon as User_Defined is picked, before anything is applied.
  EnableMethodControls(DrvTypeLstBx1->ItemIndex() == kUserDefined);
}

void TRipperDlg::CDLstBx2Click(TObject*) {
  const int i = CDLstBx2->ItemIndex();
  // A click on the already active drive, or on a line outside the table, does nothing.
  if (i < 0 || i == RipUnit.ActiveCD || i >= static_cast<int>(RipUnit.CDRomTbl.size())) return;
  RipUnit.ActiveCD = i;
  TrkLstBx1->Clear();
  // The new drive's type defaults are applied and its TOC is read into the cleared track list. The
  // settings fields are not refilled here.
  FTable.ApplyDriveTypeDefaults(i);
  ReadTocToTrackList();
}

void TRipperDlg::TakeSettingsPage() {
  TCDRomParams& p = RipUnit.Active();
  // A field that is not a decimal integer stops here with the conversion error; the fields
  // before it have been taken.
  const auto take = [](TEdit* E, Integer& Field) {
    // An empty edit leaves its field unchanged.
    if (!E->Text().empty()) Field = StrToInt(E->Text());
  };
  take(RdSpdEdit1, p.Spd);
  take(RdSctEdit1, p.ReadSect);
  take(RdOvLpEdit1, p.OvrlpSect);
  take(CompSctEdit1, p.CompSect);
  take(StrtOffEdit1, p.OffsStrt);
  take(EndOffEdit1, p.OffsEnd);
  take(SUTEdit1, p.SpinUpTime);
  take(RTryEdit1, p.ASPIRetries);
  p.JitCor = JtrChkBx1->Checked();
  p.MultiRdEn = MltRdEnChkBx1->Checked();
  p.SwapLRChan = SwpChkBx1->Checked();
  const int dt = DrvTypeLstBx1->ItemIndex(), rm = RdMthdLstBx1->ItemIndex(), ss = SetSpdLstBx1->ItemIndex();
  // An index out of range, including -1 when nothing is selected, leaves the stored value as it
  // was.
  if (dt >= 0 && dt < kListedDrvTypes) p.DrvTbl.DrvType = static_cast<TDrvType>(dt);
  if (rm >= 0 && rm < kRdMethods) p.DrvTbl.RdMethod = static_cast<TRdMethod>(rm);
  if (ss >= 0 && ss < kSetSpds) p.DrvTbl.SetSpd = static_cast<TSetSpd>(ss);
  // ATAPI only for index 0. With no selection (-1), the two lines below pick Little Endian and
  // Standard enable mode.
  p.DrvTbl.ATAPI = InfcRGrp1->ItemIndex() == 0;
  p.DrvTbl.Endian = EndianRGrp1->ItemIndex() != 0 ? TEndian::Little : TEndian::Big;
  p.DrvTbl.EnblMode = EnModeRadGrp1->ItemIndex() != 0 ? TEnblMode::EnStd : TEnblMode::EnNone;
  // Type defaults are applied after the page's values are stored in the active entry.
  FTable.ApplyDriveTypeDefaults(RipUnit.ActiveCD);
}

void TRipperDlg::ApplyBtn1Click(TObject*) {
  TakeSettingsPage();
  // Stays on the settings page and shows the types and methods as they stand after the defaults
  // were applied.
  ShowTypeResults();
}

void TRipperDlg::OKBtnClick(TObject*) {
  TakeSettingsPage();
  // A failed save is reported, but the page still closes and the track list is refreshed.
  if (!FTable.SaveEntry(RipUnit.ActiveCD)) FMessages.Error("CD Reg Save Error");
  ShowPage(TPage::Tracks);
  ReFrshBtn1Click(ReFrshBtn1);
}

// Edits not yet applied are dropped; values stored earlier by Apply stay in RipUnit.
void TRipperDlg::CnclBtn2Click(TObject*) {
  ShowPage(TPage::Tracks);
  ReFrshBtn1Click(ReFrshBtn1);
}

// Defaults go only into the controls; nothing is stored until Apply or OK.
void TRipperDlg::DfltBtn1Click(TObject*) {
  RdSpdEdit1->SetText("24");
  RdSctEdit1->SetText("26");
  RdOvLpEdit1->SetText("7");
  CompSctEdit1->SetText("1");
  for (TEdit* e : {StrtOffEdit1, EndOffEdit1, SUTEdit1, RTryEdit1}) e->SetText("0");
  JtrChkBx1->SetChecked(true);
  DrvTypeLstBx1->SetItemIndex(static_cast<int>(TDrvType::GENERIC_MMC));
  RdMthdLstBx1->SetItemIndex(static_cast<int>(TRdMethod::MMC));
  SetSpdLstBx1->SetItemIndex(static_cast<int>(TSetSpd::SpdMMC));
  InfcRGrp1->SetItemIndex(0);
  EndianRGrp1->SetItemIndex(1);
  EnModeRadGrp1->SetItemIndex(0);
  MltRdEnChkBx1->SetChecked(false);
  SwpChkBx1->SetChecked(false);
  EnableMethodControls(false);
}

void TRipperDlg::AutoBtn1Click(TObject*) {
  if (MessageDlg("This will delete existing CDRom configurations and manually detect all drives and their "
                 "parameters.\n\r\n\rAre you Sure ?",
                 mtConfirmation, {mbYes, mbCancel}, 0) != mrYes)
    return;
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The stored drive configurations under the current user are deleted. The block ends the
    // registry object before LoadDriveTable runs.
    if (reg.KeyExists(kCdRomDataKey)) reg.DeleteKey(kCdRomDataKey);
  }
  CDLstBx1->Clear();
  TrkLstBx1->Clear();
  fR2Err = FTable.LoadDriveTable();
  // A result above 2 (3, by the field's note) is the one case where the TOC is read at once.
  if (fR2Err > 2) ReadTocToTrackList();
  CDLstBx2->Items()->Assign(*CDLstBx1->Items());
  // The active drive stays in the table: the list's choice when it names an entry, else the
  // first entry (nothing is addressed when the table is empty).
  const int chosen = CDLstBx1->ItemIndex();
  if (chosen >= 0 && chosen < static_cast<int>(RipUnit.CDRomTbl.size())) RipUnit.ActiveCD = chosen;
  if (RipUnit.ActiveCD >= static_cast<int>(RipUnit.CDRomTbl.size()) || RipUnit.ActiveCD < 0)
    RipUnit.ActiveCD = 0;
  // With an empty table both lists show no selection and the settings page is not refilled.
  CDLstBx1->SetItemIndex(RipUnit.CDRomTbl.empty() ? -1 : RipUnit.ActiveCD);
  CDLstBx2->SetItemIndex(RipUnit.CDRomTbl.empty() ? -1 : RipUnit.ActiveCD);
  if (!RipUnit.CDRomTbl.empty()) FillSettingsPage();
  EnableMethodControls(false);
}

void TRipperDlg::DrvInfBtn1Click(TObject*) {
  // The capabilities page is read for the active drive before the dialog shows its extended
  // parameters. The modal dialog is freed once it closes.
  FTable.ReadCapabilitiesPage(RipUnit.ActiveCD, false);
  auto* dlg = new TShow2ADlg(this, RipUnit.Active().ExtCDParams);
  dlg->ShowModal();
  delete dlg;
}
