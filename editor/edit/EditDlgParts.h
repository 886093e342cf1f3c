// Small builders for the editing dialogs' controls (each form is built in code) and the
// channel check list the channel dialogs share.
#pragma once
#include "Buttons.h"
#include "CheckLst.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "WaveSpeakers.h"

namespace editdlg {

TButton* Button(TForm* F, TWinControl* Parent, const char* Name, const char* Caption, int L, int T,
                TModalResult Result, const char* Hint = "");
TPanel* Panel(TForm* F, TWinControl* Parent, const char* Name, int L, int T, int W, int H);
TRadioGroup* RadioGroup(TForm* F, TWinControl* Parent, const char* Name, const char* Caption, int L, int T,
                        int W, int H, const char* Hint = "");
TStaticText* StaticText(TForm* F, TWinControl* Parent, const char* Name, const char* Caption, int L, int T);
TLabel* Label(TForm* F, TWinControl* Parent, const char* Name, const char* Caption, int L, int T);
TEdit* Edit(TForm* F, TWinControl* Parent, const char* Name, const char* Text, int MaxLen, int L, int T,
            int W, const char* Hint);
TTrackBar* TrackBar(TForm* F, TWinControl* Parent, const char* Name, int L, int T, int W, int Min, int Max,
                    int Page);
TCheckListBox* CheckList(TForm* F, TWinControl* Parent, const char* Name, int L, int T, int W, int H);
// A dialog form of the given client size, centred, showing hints.
void Dialog(TForm* F, const char* Name, const char* Caption, int W, int H);
// Shows or hides a control and enables or disables it with it.
inline void ShowEnable(TControl* C, bool On) {
  C->SetVisible(On);
  C->SetEnabled(On);
}

// The names of the channels among the first eight entries whose ChanEnum is not 0, in order,
// as items of List (item k is channel k of the file's frame); all checked with CheckAll.
void FillChannelList(TCheckListBox* List, const TExtensChansArray& Table, bool CheckAll);
// Number of checked items, and the first two checked (-1 when missing).
int CountChecked(const TCheckListBox* List, int* First = nullptr, int* Second = nullptr);
// Bit k set for each checked item k.
std::uint32_t CheckedSet(const TCheckListBox* List);
// Typing in Edit moves Bar to the edit's value when it is a valid integer; the bar is
// disabled meanwhile, so its change handler never writes back into the edit being typed.
void FollowEditWithBar(TEdit* Edit, TTrackBar* Bar);

}  // namespace editdlg
