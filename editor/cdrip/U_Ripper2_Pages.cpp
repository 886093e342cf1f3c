// The ripping dialog's four pages, built in code in the order of their component lists.
#include "U_Ripper2.h"
#include "U_Ripper2Parts.h"

namespace rp = ripparts;

// The drive list runs across the top and the multi-select track list sits at the left. A column of
// buttons at x 216 follows, 34 pixels apart, with Done set lower, and the total time goes under
// the list.
void TRipperDlg::BuildTrackPage() {
  RipperPnl1 = rp::Page(this, "RipperPnl1");
  CDLstBx1 = rp::List(this, RipperPnl1, "CDLstBx1", 8, 8, 297, 36);
  CDLstBx1->SetHint("Selected CDRom Drive");
  TrkLstBx1 = rp::List(this, RipperPnl1, "TrkLstBx1", 8, 52, 200, 212);
  // Several tracks can be selected for one rip pass. Play and the drive test use only the first
  // selected audio line.
  TrkLstBx1->SetMultiSelect(true);
  TrkLstBx1->SetHint("CDRom Track List");
  TmeLbl1 = rp::Label(this, RipperPnl1, "TmeLbl1", "Total Time:", 8, 274, 70);
  TmeSTxt1 = rp::Static(this, RipperPnl1, "TmeSTxt1", "00:00", 80, 272, 60, 20);
  TmeSTxt1->SetBorderStyle(sbsSunken);
  RipTkBtn1 = rp::Button(this, RipperPnl1, "RipTkBtn1", "Rip Track", 216, 52, 89, "Rip the Track");
  // Enter presses Rip Track.
  RipTkBtn1->SetDefault(true);
  PlayStopBtn1 = rp::Button(this, RipperPnl1, "PlayStopBtn1", "Play", 216, 86, 89);
  ReFrshBtn1 = rp::Button(this, RipperPnl1, "ReFrshBtn1", "Refresh", 216, 120, 89, "Update Track List");
  OpnClsBtn1 = rp::Button(this, RipperPnl1, "OpnClsBtn1", "Eject / Close", 216, 154, 89,
                          "Eject or Close Selected CDRom Tray");
  SetBtn1 = rp::Button(this, RipperPnl1, "SetBtn1", "Rip Settings", 216, 188, 89, "Setup CDRom Params");
  CancelBtn = rp::Button(this, RipperPnl1, "CancelBtn", "Done", 216, 239, 89, "Done Ripping");
  // Esc presses Done, and its modal result closes the dialog when it runs modally.
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
}

void TRipperDlg::BuildSettingsPage() {
  CdSetUpPnl1 = rp::Page(this, "CdSetUpPnl1");
  TPanel* p = CdSetUpPnl1;
  CDLstBx2 = rp::List(this, p, "CDLstBx2", 8, 8, 457, 36);
  rp::Label(this, p, "DrvTypeLbl1", "Drive Type:", 8, 50, 140);
  // The item order must follow TDrvType: TakeSettingsPage casts the selected index to TDrvType,
  // and DrvTypeLstBx1Click compares it with USER_DEF. The last item, User_Defined, is the only one
  // that unlocks the method controls.
  DrvTypeLstBx1 = rp::List(this, p, "DrvTypeLstBx1", 8, 68, 140, 150,
                           {"Detected MMC",
                            "Generic MMC",
                            "DEC",
                            "Grundig",
                            "Hewlett Packard",
                            "IBM",
                            "IMS",
                            "IMSCDD5",
                            "Kodak",
                            "Mitsumi",
                            "NEC",
                            "NRC",
                            "Phillips / Motorola",
                            "Plasmon",
                            "Plextor",
                            "Ricoh",
                            "Sony",
                            "Toshiba",
                            "Toshiba, New Style",
                            "Yamaha",
                            "User_Defined"});
  rp::Label(this, p, "RdMthdLbl1", "Read Method:", 156, 50, 96);
  // Item order follows TRdMethod, since TakeSettingsPage and ShowTypeResults convert between index
  // and enum directly.
  RdMthdLstBx1 = rp::List(this, p, "RdMthdLstBx1", 156, 68, 96, 150,
                          {"C1", "C2", "C3", "MMC", "MMC2", "MMC3", "MMC4", "Read(10)", "NEC", "Sony"});
  rp::Label(this, p, "SetSpdLbl1", "Speed Method:", 260, 50, 96);
  // Item order follows TSetSpd, for the same direct index conversion.
  SetSpdLstBx1 = rp::List(this, p, "SetSpdLstBx1", 260, 68, 96, 150,
                          {"None", "MMC", "NEC", "Phillips", "Sony", "Toshiba", "Yamaha", ""});
  // TakeSettingsPage reads index 0 as ATAPI and anything else as SCSI.
  InfcRGrp1 = rp::Group(this, p, "InfcRGrp1", "Interface", {"ATAPI", "SCSI"}, 364, 50, 101, 56);
  // Index 0 is read as Big Endian and any other index as Little Endian.
  EndianRGrp1 =
      rp::Group(this, p, "EndianRGrp1", "Byte Order", {"Big Endian", "Little Endian"}, 364, 108, 101, 56);
  // Index 0 is read as no enable mode and any other index as Standard.
  EnModeRadGrp1 = rp::Group(this, p, "EnModeRadGrp1", "Enable Mode", {"None", "Standard"}, 364, 166, 101, 56);

  // Pairs the address of a member pointer with its name and label, so one loop can build all eight
  // rows and store each new edit back in its field.
  struct EditRow {
    TEdit** Edit;
    const char* Name;
    const char* Label;
  };
  const EditRow rows[] = {
      {&RdSpdEdit1, "RdSpdEdit1", "Read Speed:"},        {&RdSctEdit1, "RdSctEdit1", "Sectors / Read:"},
      {&RdOvLpEdit1, "RdOvLpEdit1", "Overlap Sectors:"}, {&CompSctEdit1, "CompSctEdit1", "Compare Sectors:"},
      {&StrtOffEdit1, "StrtOffEdit1", "Start Offset:"},  {&EndOffEdit1, "EndOffEdit1", "End Offset:"},
      {&SUTEdit1, "SUTEdit1", "Spin Up (secs):"},        {&RTryEdit1, "RTryEdit1", "Read Retries:"}};
  // i / 4 picks the column and i % 4 the row. For example i = 5 (EndOffEdit1) is column 1, row 1:
  // its label goes at x 168, y 260 and its edit at x 266, y 258.
  for (int i = 0; i < 8; ++i) {
    const int col = i / 4, row = i % 4;
    // The label is named after its edit plus "Lbl", for example RdSpdEdit1Lbl. The temporary
    // string lives to the end of the full expression, so c_str stays valid for the call.
    rp::Label(this, p, (std::string(rows[i].Name) + "Lbl").c_str(), rows[i].Label, 8 + col * 160,
              232 + row * 28, 96);
    *rows[i].Edit = rp::Edit(this, p, rows[i].Name, 106 + col * 160, 230 + row * 28, 50);
  }
  JtrChkBx1 = rp::Check(this, p, "JtrChkBx1", "Jitter Correction", 330, 232, 135);
  MltRdEnChkBx1 = rp::Check(this, p, "MltRdEnChkBx1", "Multi-Read", 330, 260, 135);
  SwpChkBx1 = rp::Check(this, p, "SwpChkBx1", "Swap L/R Channels", 330, 288, 135);

  ApplyBtn1 = rp::Button(this, p, "ApplyBtn1", "Apply", 8, 352, 89);
  OKBtn = rp::Button(this, p, "OKBtn", "OK", 102, 352, 89);
  CnclBtn2 = rp::Button(this, p, "CnclBtn2", "Cancel", 196, 352, 89);
  DfltBtn1 = rp::Button(this, p, "DfltBtn1", "Default Vals", 290, 352, 89);
  AutoBtn1 = rp::Button(this, p, "AutoBtn1", "Detect Drive", 8, 384, 89);
  DrvInfBtn1 = rp::Button(this, p, "DrvInfBtn1", "Drive Info", 102, 384, 89);
  TstBtn1 =
      rp::Button(this, p, "TstBtn1", "Test Drive", 196, 384, 89, "Test If CdRom Can Read Digital Audio");
  // The method controls start locked; FillSettingsPage and DrvTypeLstBx1Click unlock them only for
  // the user-defined type.
  EnableMethodControls(false);
}

void TRipperDlg::BuildProgressPages() {
  RipPrgPnl1 = rp::Page(this, "RipPrgPnl1");
  RipPrgLbl1 = rp::Label(this, RipPrgPnl1, "RipPrgLbl1", "Ripping Progress: ", 16, 16, 120);
  RipPrgSTxt1 = rp::Static(this, RipPrgPnl1, "RipPrgSTxt1", "0 %", 140, 16, 60);
  RipErrLbl1 = rp::Label(this, RipPrgPnl1, "RipErrLbl1", "Ripper Bit Errors: ", 16, 40, 120);
  RipErrSTxt1 = rp::Static(this, RipPrgPnl1, "RipErrSTxt1", "0", 140, 40, 60);
  // There is no helper for progress bars, so Place is used directly. A range of 0 to 100 lets the
  // position be the percentage shown beside it.
  RipPrgBr1 = rp::Place(new TProgressBar(this), "RipPrgBr1", RipPrgPnl1, 16, 68, 281, 17);
  RipPrgBr1->SetMin(0);
  RipPrgBr1->SetMax(100);
  RipPrgBr1->SetSmooth(true);

  // The rip-and-play page holds only two notices; its Esc stop is checked by FillFromRip.
  RipPlayTstPnl1 = rp::Page(this, "RipPlayTstPnl1");
  RipPlaySTxt1 = rp::Static(this, RipPlayTstPnl1, "RipPlaySTxt1", "Ripping / Play Test In Progress........",
                            16, 24, 281);
  RipPlaySTxt2 =
      rp::Static(this, RipPlayTstPnl1, "RipPlaySTxt2", "-->> Hit Esc Key to Stop <<--", 16, 56, 281);
  RipPlaySTxt2->Font()->SetStyle({fsBold});
}

// Called before the drive test and before each track of a rip pass, so earlier numbers never
// linger.
void TRipperDlg::ResetRipProgress() {
  RipPrgSTxt1->SetCaption("0 %");
  RipErrSTxt1->SetCaption("0");
  RipPrgBr1->SetPosition(0);
}

// Must run after the Build functions, since it reads every control pointer they set. Each click
// event forwards to the member function of the same name.
void TRipperDlg::WireHandlers() {
  const auto on = [this](TControl* C, void (TRipperDlg::*M)(TObject*)) {
    // M and this are captured by value, so the event closure stays valid after the on lambda
    // returns.
    C->OnClick = [this, M](TObject* S) { (this->*M)(S); };
  };
  on(CDLstBx1, &TRipperDlg::CDLstBx1Click);
  on(RipTkBtn1, &TRipperDlg::RipTkBtn1Click);
  on(PlayStopBtn1, &TRipperDlg::PlayStopBtn1Click);
  on(ReFrshBtn1, &TRipperDlg::ReFrshBtn1Click);
  on(OpnClsBtn1, &TRipperDlg::OpnClsBtn1Click);
  on(SetBtn1, &TRipperDlg::SetBtn1Click);
  on(TstBtn1, &TRipperDlg::TstBtn1Click);
  on(CDLstBx2, &TRipperDlg::CDLstBx2Click);
  on(DrvTypeLstBx1, &TRipperDlg::DrvTypeLstBx1Click);
  on(ApplyBtn1, &TRipperDlg::ApplyBtn1Click);
  on(OKBtn, &TRipperDlg::OKBtnClick);
  on(CnclBtn2, &TRipperDlg::CnclBtn2Click);
  on(DfltBtn1, &TRipperDlg::DfltBtn1Click);
  on(AutoBtn1, &TRipperDlg::AutoBtn1Click);
  on(DrvInfBtn1, &TRipperDlg::DrvInfBtn1Click);
  // The close event forwards to FormClose with the action passed by reference, so FormClose can
  // change it.
  OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
}
