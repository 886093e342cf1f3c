// The equalizer dialogs' preset panel: named records of the band and channel-gain sliders
// under the dialog's own key, one of them the default (a copy in the subkey DfltPrst) that
// the dialog loads at creation. The panel lies where the dialog's control panel lies; its
// list, add and update modes are told by the caption of SelBtn ("Select", "Apply",
// "Apply Change").
//
// Every handler opens its own registry object; a registry failure anywhere shows the
// preset-registry message. A record that is missing or unreadable loads nothing.
#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "ChannelGainPanel.h"
#include "EqPresetRecord.h"
#include "ExtCtrls.h"
#include "Sliders.h"
#include "StdCtrls.h"

class TRegistry;

class TEqPresetPanel {
 public:
  // Bands: the dialog's band sliders, band 1 first (Kind.Bands of them). Skip: a value of
  // the key that is not a preset (nullptr: none).
  TEqPresetPanel(TWinControl* Parent, const TEqPresetKind& Kind, std::vector<TTrackBar*> Bands,
                 TChannelGainPanel& Gains, TEdit* CurPrstEdit, const char* Skip);

  TPanel* PrstPnl;
  TLabel* PrstLbl;
  TListBox* PrstLstBx;
  TLabel* NewPrstLbl;
  TEdit* PrstEdit;
  TCheckBox* DfltChkBx;
  TButton* AddBtn;
  TButton* UpDateBtn;
  TButton* SelBtn;
  TButton* DelBtn;
  TButton* DfltBtn;
  TButton* PrstCnclBtn;

  // The dialog shows or hides its own controls as the panel opens (true) and closes (false).
  std::function<void(bool Open)> OnShowPanel;

  // Creation: the first run writes "Defaults" into the key and DfltPrst (true then, so the
  // 15-band dialog adds its warning word); later runs load the default and list the key.
  // The link state loaded goes into the channel-gain panel, its guard set last.
  bool LoadAtCreate();

  void PrstBtnClick(TObject* Sender);
  void PrstCnclBtnClick(TObject* Sender);
  void AddBtnClick(TObject* Sender);
  void UpDateBtnClick(TObject* Sender);
  void SelBtnClick(TObject* Sender);
  void DelBtnClick(TObject* Sender);
  void DfltBtnClick(TObject* Sender);

 private:
  const TEqPresetKind& FKind;
  std::vector<TTrackBar*> FBands;
  TChannelGainPanel& FGains;
  TEdit* FCurPrstEdit;
  const char* FSkip;

  String Key() const;
  String DfltKey() const;
  // A value of the open key, widened (and written back) when shorter than the widening
  // threshold; nothing when it is missing or unreadable.
  std::optional<std::vector<Byte>> ReadWidened(TRegistry& Reg, const String& Name);
  std::vector<Byte> CurrentRecord() const;
  // The sliders from a record, the link not acting while they move, then the link state.
  void LoadRecord(const std::vector<Byte>& Record);
  String SelectedName() const;
  // A list entry is selected; otherwise the refusal and back to list mode.
  bool HasSelection();
  void ListMode();
  void BackToList();
  void ClosePanel();
  void SelectPreset();
  void AddPreset();
  void UpdatePreset();
};
