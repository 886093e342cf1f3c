// Built in code: the row panel with its two headings, the force panel and the buttons below.
#include "U_ChanOrderDlg.h"

#include <string>

#include "EditDlgParts.h"

namespace {
// The rows' own names (item index = speaker bit number).
const char* const kRowSpeakers[kMaxExtChannels] = {
    "Front Left",    "Front Right",       "Front Center",       "Low Freq. Subwoofer", "Back Left",
    "Back Right",    "Front Left Center", "Front Right Center", "Back Center",         "Side Left",
    "Side Right",    "Top Center",        "Top Front Left",     "Top Front Center",    "Top Front Right",
    "Top Back Left", "Top Back Center",   "Top Back Right"};
// Rows start 28 pixels down, below the headings at 6, and each is 25 pixels below the last.
constexpr int kRowTop = 28;
constexpr int kRowStep = 25;
}  // namespace

TChanOrderDlg::TChanOrderDlg(TComponent* Owner) : TForm(Owner) {
  // 28 + 18 x 25 + 6 = 484 pixels for the row panel; the dialog adds 60 for the force panel and
  // buttons, giving 544.
  const int panelH = kRowTop + kMaxExtChannels * kRowStep + 6;
  editdlg::Dialog(this, "ChanOrderDlg", "Set Up Channels:", 600, panelH + 60);
  CombChanPnl = editdlg::Panel(this, this, "CombChanPnl", 8, 8, 584, panelH);
  STxt1 = editdlg::StaticText(this, CombChanPnl, "STxt1", "Channel", 12, 6);
  STxt2 = editdlg::StaticText(this, CombChanPnl, "STxt2", "File Name", 200, 6);
  // Each row is named by its 1-based number, such as "LstBx3" and "Edit3", and pairs a list of all
  // eighteen speaker names with a read-only file-name box.
  for (int k = 0; k < kMaxExtChannels; ++k) {
    const std::string n = std::to_string(k + 1);
    const int top = kRowTop + k * kRowStep;
    auto* list = new TListBox(this);
    list->SetName("LstBx" + n);
    list->SetParent(CombChanPnl);
    list->SetBounds(8, top, 180, 17);
    for (const char* s : kRowSpeakers) list->Items()->Add(s);
    auto* edit = new TEdit(this);
    edit->SetName("Edit" + n);
    edit->SetParent(CombChanPnl);
    edit->SetBounds(196, top, 380, 21);
    edit->SetReadOnly(true);
    // Only the first two rows start shown and enabled; the rest stay hidden and disabled.
    if (k >= 2) {
      editdlg::ShowEnable(list, false);
      editdlg::ShowEnable(edit, false);
    }
    // The arrays keep the rows by 0-based index, so row k's controls are LstBx[k] and Edit[k].
    LstBx[k] = list;
    Edit[k] = edit;
  }
  ForcPnl = editdlg::Panel(this, this, "ForcPnl", 8, panelH + 16, 180, 32);
  FrcChkBx = new TCheckBox(this);
  FrcChkBx->SetName("FrcChkBx");
  FrcChkBx->SetParent(ForcPnl);
  FrcChkBx->SetBounds(8, 6, 160, 20);
  FrcChkBx->SetCaption("Force File Mode");
  // Each button carries a modal result, mrOk for Done and mrCancel for Cancel.
  OKBtn = editdlg::Button(this, this, "OKBtn", "Done", 400, panelH + 20, mrOk);
  CancelBtn = editdlg::Button(this, this, "CancelBtn", "Cancel", 500, panelH + 20, mrCancel);
  // Called last, once every control exists.
  DoCreate();
}
