// Built in code: three columns of capability texts, the loading mechanism and the figures.
#include "U_Show2a.h"

#include "SysUtils.h"

namespace {

// Maps the page's mechanism code to its caption. Codes 0, 1, 2, 4 and 5 have names; 3 and every
// value above 5 show the reserved text.
String S2Mech(Byte Mech) {
  switch (Mech) {
    case 0:
      return "Loading Mechanism Type: Caddy";
    case 1:
      return "Loading Mechanism Type: Tray";
    case 2:
      return "Loading Mechanism Type: PopUp";
    case 4:
      return "Loading Mechanism Type: Changer";
    case 5:
      return "Loading Mechanism Type: Changer with magazine";
    default:
      return "Loading Mechanism Type: reserved";
  }
}

// Creates one label on form F, with F as owner and parent, at left L and top T with width W. Every
// text of the dialog is made here, so all share the height of 17.
TStaticText* S2Text(TForm* F, const String& Name, const String& Caption, int L, int T, int W) {
  auto* s = new TStaticText(F);
  s->SetName(Name);
  s->SetParent(F);
  // With AutoSize off, the label keeps the width given to SetBounds whatever the caption's length.
  s->SetAutoSize(false);
  s->SetCaption(Caption);
  s->SetBounds(L, T, W, 17);
  return s;
}

}  // namespace

TShow2ADlg::TShow2ADlg(TComponent* Owner, const TExtCDParams& P) : TForm(Owner) {
  SetName("Show2ADlg");
  SetCaption("Page 0x2A Extended CD Drive Parameters");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(492);
  SetClientHeight(390);
  // Pairs each capability flag of the page with its caption. The array's order fixes both the
  // CapTxts order and each text's place in the grid.
  const std::pair<bool, const char*> caps[] = {{P.CDR_Rd, "CD-R  Read"},
                                               {P.CDRW_Rd, "CD-RW Read"},
                                               {P.CDR_RW_M2, "Method 2"},
                                               {P.DVD_ROM_Rd, "DVD-ROM Read"},
                                               {P.DVD_R_Rd, "DVD-R Read"},
                                               {P.DVD_RAM_Rd, "DVD-RAM Read"},
                                               {P.CDR_W, "CD-R   Write"},
                                               {P.CDRW_W, "CD-R/RW Write"},
                                               {P.Tst_W, "Test    Write"},
                                               {P.DVD_R_W, "DVD-R Write"},
                                               {P.DVD_RAM_W, "DVD-RAM Write"},
                                               {P.Audio_Play, "Audio    Play"},
                                               {P.Composite, "Composite"},
                                               {P.DigPort1, "Digital    Port 1"},
                                               {P.DigPort2, "Digital    Port 2"},
                                               {P.M2F1, "Mode 2 Form1"},
                                               {P.M2F2, "Mode 2 Form2"},
                                               {P.MultSess, "Muti- Session"},
                                               {P.BufUnd, "Buffer Underrun"},
                                               {P.CD_DA_Cmd, "CD-DA Cmds "},
                                               {P.CD_DA_Stream, "CD-DA Strm Accurate"},
                                               {P.R_W, "R_W Supported"},
                                               {P.R_W_Crct, "R-W Deint &Corrected"},
                                               {P.C2, "C2 Pointer Supported"},
                                               {P.ISRC, "ISRC Read"},
                                               {P.UPC, "UPC    Read"},
                                               {P.Bar_Rd, "Bar Code Read"},
                                               {P.Lock, "Lock"},
                                               {P.Lock_Stat, "Lock   State"},
                                               {P.Prevent, "Prevent Jumper"},
                                               {P.Eject, "Eject"},
                                               {P.SepVol, "Seperate Vol Levels"},
                                               {P.SepChnMute, "Seperate Ch Mute"},
                                               {P.ChngrDskPresent, "Changer Disc In"},
                                               {P.SW_SlotSel, "S/W Slot Selection"},
                                               {P.SideChg, "Side Change"},
                                               {P.R_W_LeadIn, "R_W in LeadIn"}};
  int i = 0;
  for (const auto& [has, text] : caps) {
    // Lays the 37 texts out in columns of 13. Column i / 13 starts at 12 plus 160 per column, and
    // row i % 13 at 10 plus 20 per row. For example, i = 14 lands at left 172 and top 30, and the
    // last, i = 36, at left 332 and top 210. Names run from CapSTxt1 to CapSTxt37.
    auto* t = S2Text(this, "CapSTxt" + IntToStr(i + 1), text, 12 + (i / 13) * 160, 10 + (i % 13) * 20, 150);
    // Every text is created and only hidden when the drive lacks the capability, so CapTxts always
    // has one entry per pair and no position shifts.
    t->SetVisible(has);
    CapTxts.push_back(t);
    ++i;
  }
  // The rows below start at top 276, under the grid's lowest row at top 250.
  LoadMechTxt = S2Text(this, "LoadMechSTxt1", S2Mech(P.LoadMech), 12, 276, 468);
  // The byte figure is the speed multiple times 176400, formed in Int64 so a large multiple cannot
  // overflow int. A multiple of 8 shows 1411200 bytes/sec.
  MaxSpdTxt = S2Text(this, "MaxSpdSTxt1",
                     "Max Read Spead (obsolete-may be in error) :  " + IntToStr(P.MaxRDSpd) + "x at " +
                         IntToStr(Int64{P.MaxRDSpd} * 176400) + " bytes/sec.",
                     12, 296, 468);
  VolLvlTxt =
      S2Text(this, "VolLvlSTxt1", "Number of Volume Levels :  " + IntToStr(P.NumVolLvl), 12, 316, 230);
  BuffSzTxt = S2Text(this, "BuffSzSTxt1", "Buffer Size :  " + IntToStr(P.BuffSz), 250, 316, 230);
  CurSpdTxt = S2Text(this, "CurSpdSTxt1",
                     "Current Read Spead (obsolete-may be in error) :  " + IntToStr(P.CurrRdSpd) + "x at " +
                         IntToStr(Int64{P.CurrRdSpd} * 176400) + " bytes/sec.",
                     12, 336, 468);
  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetCaption("OK");
  // As both default and cancel, the single button closes the dialog with mrOk on Enter and on
  // Escape.
  OKBtn->SetDefault(true);
  OKBtn->SetCancel(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->SetBounds(208, 358, 75, 25);
}
