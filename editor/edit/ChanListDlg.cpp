// Built in code: the panel at the given place, its heading, the check list below it.
#include "ChanListDlg.h"

#include <algorithm>

#include "EditDlgParts.h"

// DoDestroy runs before InpStrLst is freed, so the form's teardown can still reach the string
// list.
TChanListDlg::~TChanListDlg() {
  DoDestroy();
  delete InpStrLst;
}

void TChanListDlg::BuildChanList(int Left, int Top, int Width, int Height, TInpChansArrPtr xInpChansArrPtr,
                                 Integer xNumChan, bool CheckAll) {
  using namespace editdlg;
  MultiChanPnl = Panel(this, this, "MultiChanPnl", Left, Top, Width, Height);
  ChSTxt1 = StaticText(this, MultiChanPnl, "ChSTxt1", "Choose Channels:", 12, 8);
  // The list starts 30 pixels down, below the heading, and is 72 pixels shorter than the panel,
  // which leaves room at the bottom of the panel.
  MultiChChkLstBx = CheckList(this, MultiChanPnl, "MultiChChkLstBx", 8, 30, Width - 16, Height - 72);
  InpStrLst = new TStringList;
  // Without a table the check list stays empty, InpStrLst stays an empty list and NumChan keeps
  // its value.
  if (xInpChansArrPtr != nullptr) {
    InpChansArr = CopyFirst8Chans(*xInpChansArrPtr);
    NumChan = xNumChan;
    // The table starts zeroed and receives only the eight copied entries.
    TExtensChansArray table{};
    std::copy(InpChansArr.begin(), InpChansArr.end(), table.begin());
    FillChannelList(MultiChChkLstBx, table, CheckAll);
    // InpStrLst keeps its own copy of the listed channel names.
    InpStrLst->Assign(*MultiChChkLstBx->Items());
  }
}

TRadioGroup* TChanListDlg::PcmChannelGroup(TPanel* Parent) {
  using namespace editdlg;
  auto* g = RadioGroup(this, Parent, "PCMChnGrpBx", "Choose Channel:", 8, 6, 388, 58, "Choose a Channel");
  g->SetColumns(3);
  g->SetHelpContext(32);
  for (const char* s : {"Left", "Right", "Both"}) g->Items()->Add(s);
  // Item 2 is "Both".
  g->SetItemIndex(2);
  return g;
}

void TChanListDlg::UncheckAll() {
  for (int k = 0; k < MultiChChkLstBx->Items()->Count(); ++k) MultiChChkLstBx->SetChecked(k, false);
}
