/*
 * Keeps one equalizer kind's presets as binary values under the current user's hive: the kind's
 * key holds every preset, and its default subkey holds a copy of the one default. The panel
 * overlays the dialog's lower area, and SelBtn's caption doubles as the mode ("Select", "Apply"
 * for add, "Apply Change" for update) that SelBtnClick and PrstCnclBtnClick dispatch on. Records
 * are built from and loaded into the band sliders and gain panel, and stored records below the
 * kind's widen size are widened and rewritten on read. LoadAtCreate must run once after
 * construction to seed or load the default and fill the list.
 */
#include "EqPresetPanel.h"

#include <algorithm>
#include <memory>

#include "Dialogs.h"
#include "Registry.h"

namespace {

const char* const kPresetRegError =
    "Can NOT Create Preset Registry!!!\n\rReg Create Error !  Please Contact Veltrix";

void ShowPresetCtl(TControl* C, bool On) {
  C->SetVisible(On);
  C->SetEnabled(On);
}

TButton* PresetButton(TWinControl* Parent, const String& Name, const String& Caption, const String& Hint,
                      int L, int T) {
  auto* b = new TButton(Parent);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  b->SetHint(Hint);
  b->SetHelpContext(43);
  b->SetBounds(L, T, 95, 25);
  return b;
}

// A fresh registry object for each operation, rooted at HKEY_CURRENT_USER, with no key open yet.
std::unique_ptr<TRegistry> PresetRegistry() {
  auto reg = std::make_unique<TRegistry>();
  reg->SetRootKey(HKEY_CURRENT_USER);
  return reg;
}

void WriteRecord(TRegistry& Reg, const String& Name, const std::vector<Byte>& Rec) {
  Reg.WriteBinaryData(Name, Rec.data(), static_cast<Integer>(Rec.size()));
}

}  // namespace

// The band list is a copy taken at construction. The panel starts hidden, in list mode, with the
// add-mode controls hidden too.
TEqPresetPanel::TEqPresetPanel(TWinControl* Parent, const TEqPresetKind& Kind, std::vector<TTrackBar*> Bands,
                               TChannelGainPanel& Gains, TEdit* CurPrstEdit, const char* Skip)
    : FKind(Kind), FBands(std::move(Bands)), FGains(Gains), FCurPrstEdit(CurPrstEdit), FSkip(Skip) {
  PrstPnl = new TPanel(Parent);
  PrstPnl->SetName("PrstPnl");
  PrstPnl->SetParent(Parent);
  PrstPnl->SetBevelOuter(bvLowered);
  PrstPnl->SetCaption("");
  // In place of the controls and the buttons below the sliders, across the dialog.
  PrstPnl->SetBounds(8, 388, std::min(585, Parent->ClientWidth() - 16), 121);
  PrstLbl = new TLabel(PrstPnl);
  PrstLbl->SetName("PrstLbl");
  PrstLbl->SetParent(PrstPnl);
  PrstLbl->SetCaption("Presets: ");
  PrstLbl->SetBounds(8, 6, 150, 17);
  PrstLstBx = new TListBox(PrstPnl);
  PrstLstBx->SetName("PrstLstBx");
  PrstLstBx->SetParent(PrstPnl);
  PrstLstBx->SetHint("Available Presets");
  PrstLstBx->SetHelpContext(43);
  PrstLstBx->SetBounds(8, 24, 180, 90);
  NewPrstLbl = new TLabel(PrstPnl);
  NewPrstLbl->SetName("NewPrstLbl");
  NewPrstLbl->SetParent(PrstPnl);
  NewPrstLbl->SetCaption("Enter New Preset Name: ");
  NewPrstLbl->SetBounds(8, 6, 180, 17);
  PrstEdit = new TEdit(PrstPnl);
  PrstEdit->SetName("PrstEdit");
  PrstEdit->SetParent(PrstPnl);
  PrstEdit->SetMaxLength(8);
  PrstEdit->SetHint("Enter Preset Name");
  PrstEdit->SetBounds(8, 26, 120, 24);
  DfltChkBx = new TCheckBox(PrstPnl);
  DfltChkBx->SetName("DfltChkBx");
  DfltChkBx->SetParent(PrstPnl);
  DfltChkBx->SetCaption("Set as Default");
  DfltChkBx->SetBounds(8, 60, 150, 20);
  AddBtn = PresetButton(PrstPnl, "AddBtn", "Add", "Create a preset", 200, 24);
  UpDateBtn =
      PresetButton(PrstPnl, "UpDateBtn", "Update", "Update current preset with current vals", 302, 24);
  SelBtn = PresetButton(PrstPnl, "SelBtn", "Select", "Load preset vals", 404, 24);
  DelBtn = PresetButton(PrstPnl, "DelBtn", "Delete", "Delete selected preset", 200, 70);
  DfltBtn = PresetButton(PrstPnl, "DfltBtn", "Set Default", "Set selected preset as default", 302, 70);
  PrstCnclBtn = PresetButton(PrstPnl, "PrstCnclBtn", "Close/Cancel", "Close preset window", 404, 70);
  // Enter in the panel triggers Close/Cancel.
  PrstCnclBtn->SetDefault(true);
  AddBtn->OnClick = [this](TObject* s) { AddBtnClick(s); };
  UpDateBtn->OnClick = [this](TObject* s) { UpDateBtnClick(s); };
  SelBtn->OnClick = [this](TObject* s) { SelBtnClick(s); };
  DelBtn->OnClick = [this](TObject* s) { DelBtnClick(s); };
  DfltBtn->OnClick = [this](TObject* s) { DfltBtnClick(s); };
  PrstCnclBtn->OnClick = [this](TObject* s) { PrstCnclBtnClick(s); };
  for (TControl* c : {static_cast<TControl*>(NewPrstLbl), static_cast<TControl*>(PrstEdit),
                      static_cast<TControl*>(DfltChkBx), static_cast<TControl*>(PrstPnl)})
    ShowPresetCtl(c, false);
}

String TEqPresetPanel::Key() const { return FKind.Key; }
String TEqPresetPanel::DfltKey() const { return String(FKind.Key) + "\\" + kEqDfltPrstKey; }

// Gives nullopt on a non-binary value, a negative size or a short read; a zero-size value widens
// an empty record. A record stored shorter than the kind's widen size is written back widened
// under the same name in the key already open, so later reads find it full size.
std::optional<std::vector<Byte>> TEqPresetPanel::ReadWidened(TRegistry& Reg, const String& Name) {
  // A value of another type is no preset: it counts as absent, as any bad stored value does.
  if (Reg.GetDataType(Name) != rdBinary) return std::nullopt;
  const Integer size = Reg.GetDataSize(Name);
  if (size < 0) return std::nullopt;
  std::vector<Byte> stored(static_cast<std::size_t>(size));
  if (size > 0 && Reg.ReadBinaryData(Name, stored.data(), size) != size) return std::nullopt;
  std::vector<Byte> rec = EqPresetWiden(FKind, stored);
  if (size < FKind.WidenBelow()) WriteRecord(Reg, Name, rec);
  return rec;
}

// Raw slider positions plus the gain panel's link state, as EqPresetBuild packs them for this
// kind.
std::vector<Byte> TEqPresetPanel::CurrentRecord() const {
  std::vector<int> band(FBands.size());
  int chan[kEffectChannels];
  for (std::size_t b = 0; b < FBands.size(); ++b) band[b] = FBands[b]->Position();
  for (int c = 0; c < kEffectChannels; ++c) chan[c] = FGains.GChTkBr[c]->Position();
  return EqPresetBuild(FKind, band.data(), chan, FGains.fGainLocked);
}

// fNoSkip is cleared while positions are written and then restored to its earlier value; the link
// state is applied only after every slider has moved.
void TEqPresetPanel::LoadRecord(const std::vector<Byte>& Record) {
  std::vector<int> band(FBands.size());
  int chan[kEffectChannels];
  bool linked = false;
  EqPresetLoad(FKind, Record, band.data(), chan, linked);
  const bool guard = FGains.fNoSkip;
  FGains.fNoSkip = false;
  for (std::size_t b = 0; b < FBands.size(); ++b) FBands[b]->SetPosition(band[b]);
  for (int c = 0; c < kEffectChannels; ++c) FGains.GChTkBr[c]->SetPosition(chan[c]);
  FGains.fNoSkip = guard;
  FGains.fGainLocked = linked;
  FGains.ShowLink(linked);
}

// Returns true only when the default subkey was missing: the built-in record is then written as
// "Defaults" to both keys and nothing is listed. Otherwise the first default value is loaded and
// every readable preset except FSkip is listed. Registry errors show a message and the method goes
// on, so fNoSkip ends true; failing to create the registry returns false and leaves fNoSkip unset.
bool TEqPresetPanel::LoadAtCreate() {
  bool firstRun = false;
  std::unique_ptr<TRegistry> reg;
  try {
    reg = PresetRegistry();
  } catch (const Exception&) {
    MessageDlg(kPresetRegError, mtError, {mbOK}, 0);
    return false;
  }
  try {
    if (!reg->KeyExists(DfltKey())) {
      firstRun = true;
      const std::vector<Byte> rec = EqPresetDefaults(FKind);
      if (reg->OpenKey(Key(), true)) WriteRecord(*reg, kEqDefaultsName, rec);
      if (reg->OpenKey(DfltKey(), true)) WriteRecord(*reg, kEqDefaultsName, rec);
    } else {
      if (reg->OpenKey(DfltKey(), false)) {
        std::vector<String> names;
        reg->GetValueNames(names);
        // A default key without a value loads nothing.
        if (!names.empty()) {
          if (auto rec = ReadWidened(*reg, names[0])) {
            FCurPrstEdit->SetText(names[0]);
            LoadRecord(*rec);
          }
        }
      }
      if (reg->OpenKey(Key(), false)) {
        std::vector<String> names;
        reg->GetValueNames(names);
        for (const String& n : names) {
          // A null FSkip skips nothing.
          if (FSkip != nullptr && n == FSkip) continue;
          // Unreadable values stay off the list; short ones may be rewritten widened by this read.
          if (!ReadWidened(*reg, n)) continue;
          PrstLstBx->Items()->Add(n);
        }
      }
    }
  } catch (const Exception&) {
    MessageDlg(kPresetRegError, mtError, {mbOK}, 0);
  }
  reg->CloseKey();
  FGains.fNoSkip = true;
  FGains.ShowLink(FGains.fGainLocked);
  return firstRun;
}

// The dialog hides its controls first, then the panel shows over them with the list focused.
void TEqPresetPanel::PrstBtnClick(TObject*) {
  if (OnShowPanel) OnShowPanel(true);
  ShowPresetCtl(PrstPnl, true);
  PrstLstBx->SetFocus();
}

void TEqPresetPanel::ListMode() {
  for (TControl* c : {static_cast<TControl*>(NewPrstLbl), static_cast<TControl*>(PrstEdit),
                      static_cast<TControl*>(DfltChkBx)})
    ShowPresetCtl(c, false);
  SelBtn->SetCaption("Select");
  for (TControl* c :
       {static_cast<TControl*>(SelBtn), static_cast<TControl*>(PrstLbl), static_cast<TControl*>(PrstLstBx),
        static_cast<TControl*>(AddBtn), static_cast<TControl*>(UpDateBtn), static_cast<TControl*>(DelBtn),
        static_cast<TControl*>(DfltBtn)})
    ShowPresetCtl(c, true);
}

// Any caption other than "Select" means add or update mode, so Cancel returns to the list with the
// panel open; in list mode it closes the panel and tells the dialog.
void TEqPresetPanel::PrstCnclBtnClick(TObject*) {
  if (SelBtn->Caption() != "Select") {
    ListMode();
    return;
  }
  ShowPresetCtl(PrstPnl, false);
  if (OnShowPanel) OnShowPanel(false);
}

// Blanking the caption forces the cancel path into ListMode, which sets "Select" again.
void TEqPresetPanel::BackToList() {
  SelBtn->SetCaption("");
  PrstCnclBtnClick(nullptr);
}

// The first cancel returns to list mode, the second then sees "Select" and closes, whatever mode
// the panel was in.
void TEqPresetPanel::ClosePanel() {
  BackToList();
  PrstCnclBtnClick(nullptr);
}

void TEqPresetPanel::AddBtnClick(TObject*) {
  for (TControl* c :
       {static_cast<TControl*>(AddBtn), static_cast<TControl*>(UpDateBtn), static_cast<TControl*>(DelBtn),
        static_cast<TControl*>(DfltBtn), static_cast<TControl*>(PrstLbl), static_cast<TControl*>(PrstLstBx)})
    ShowPresetCtl(c, false);
  ShowPresetCtl(SelBtn, true);
  SelBtn->SetCaption("Apply");
  for (TControl* c : {static_cast<TControl*>(NewPrstLbl), static_cast<TControl*>(PrstEdit),
                      static_cast<TControl*>(DfltChkBx)})
    ShowPresetCtl(c, true);
  PrstEdit->SetFocus();
}

void TEqPresetPanel::UpDateBtnClick(TObject*) {
  for (TControl* c :
       {static_cast<TControl*>(AddBtn), static_cast<TControl*>(UpDateBtn), static_cast<TControl*>(DelBtn),
        static_cast<TControl*>(DfltBtn), static_cast<TControl*>(PrstLbl), static_cast<TControl*>(PrstLstBx),
        static_cast<TControl*>(NewPrstLbl), static_cast<TControl*>(PrstEdit),
        static_cast<TControl*>(DfltChkBx)})
    ShowPresetCtl(c, false);
  ShowPresetCtl(SelBtn, true);
  SelBtn->SetCaption("Apply Change");
}

// On no selection the panel goes back to list mode as well as warning.
bool TEqPresetPanel::HasSelection() {
  if (PrstLstBx->ItemIndex() >= 0) return true;
  MessageDlg("Must choose a preset!!!", mtError, {mbOK}, 0);
  BackToList();
  return false;
}

String TEqPresetPanel::SelectedName() const {
  const int i = PrstLstBx->ItemIndex();
  return i < 0 ? String() : PrstLstBx->Items()->Strings(i);
}

// A registry exception in any mode shows the error and returns to list mode.
void TEqPresetPanel::SelBtnClick(TObject*) {
  try {
    const String mode = SelBtn->Caption();
    if (mode == "Apply")
      AddPreset();
    else if (mode == "Apply Change")
      UpdatePreset();
    else
      SelectPreset();
  } catch (const Exception&) {
    MessageDlg(kPresetRegError, mtError, {mbOK}, 0);
    BackToList();
  }
}

void TEqPresetPanel::SelectPreset() {
  if (!HasSelection()) return;
  const String name = SelectedName();
  auto reg = PresetRegistry();
  if (reg->OpenKey(Key(), false)) {
    if (auto rec = ReadWidened(*reg, name)) {
      FCurPrstEdit->SetText(name);
      LoadRecord(*rec);
    }
  }
  ClosePanel();
}

// The name is checked, padded and compared with the listed names before writing. Set as Default
// replaces the default subkey's first value with this record; the name is then listed and made
// current.
void TEqPresetPanel::AddPreset() {
  String name = PrstEdit->Text();
  if (!EqPresetNameValid(name)) {
    MessageDlg("Preset Name must be between 1 and 8 characters\n\rwithout leading spaces", mtError, {mbOK},
               0);
    return;
  }
  name = EqPresetPadName(name);
  PrstEdit->SetText(name);
  std::vector<String> listed;
  for (int i = 0; i < PrstLstBx->Items()->Count(); ++i) listed.push_back(PrstLstBx->Items()->Strings(i));
  if (EqPresetIsDuplicate(name, listed)) {
    MessageDlg("Duplicate Preset Name\n\r", mtError, {mbOK}, 0);
    return;
  }
  const std::vector<Byte> rec = CurrentRecord();
  auto reg = PresetRegistry();
  if (reg->OpenKey(Key(), false)) WriteRecord(*reg, name, rec);
  if (DfltChkBx->Checked() && reg->OpenKey(DfltKey(), false)) {
    std::vector<String> names;
    reg->GetValueNames(names);
    // Only the first value name is removed before the new default is written.
    if (!names.empty()) reg->DeleteValue(names[0]);
    WriteRecord(*reg, name, rec);
  }
  PrstLstBx->Items()->Add(name);
  FCurPrstEdit->SetText(name);
  ClosePanel();
}

// Rewrites only where the name already exists, in both keys, so a default copy stays equal to its
// preset.
void TEqPresetPanel::UpdatePreset() {
  if (!HasSelection()) return;
  const String name = SelectedName();
  if (name == kEqDefaultsName) {
    MessageDlg("Can not alter 'Defaults' preset!!!\n\rChoose another, or Add a new one", mtError, {mbOK}, 0);
    BackToList();
    return;
  }
  const std::vector<Byte> rec = CurrentRecord();
  auto reg = PresetRegistry();
  if (reg->OpenKey(Key(), false) && reg->ValueExists(name)) WriteRecord(*reg, name, rec);
  if (reg->OpenKey(DfltKey(), false) && reg->ValueExists(name)) WriteRecord(*reg, name, rec);
  ClosePanel();
}

// Needs a selection and a Yes. A deleted current preset shows "NONE !". When the name was also the
// default, the default subkey gets the stored "Defaults" record if readable, else the built-in
// one, and that record is loaded.
void TEqPresetPanel::DelBtnClick(TObject*) {
  if (!HasSelection()) return;
  const String name = SelectedName();
  if (name == kEqDefaultsName) {
    MessageDlg("Can not Delete 'Defaults' preset!!!", mtError, {mbOK}, 0);
    BackToList();
    return;
  }
  if (MessageDlg("Delete Preset ->    " + name + "   " + "\n\r" + "Are you sure!!!", mtConfirmation,
                 {mbYes, mbCancel}, 0) != mrYes) {
    BackToList();
    return;
  }
  try {
    if (FCurPrstEdit->Text() == name) FCurPrstEdit->SetText("NONE !");
    auto reg = PresetRegistry();
    // The built-in record stands in when "Defaults" itself is gone.
    std::vector<Byte> defaults = EqPresetDefaults(FKind);
    if (reg->OpenKey(Key(), false)) {
      if (reg->ValueExists(name)) reg->DeleteValue(name);
      if (reg->ValueExists(kEqDefaultsName))
        if (auto rec = ReadWidened(*reg, kEqDefaultsName)) defaults = *rec;
    }
    if (reg->OpenKey(DfltKey(), false) && reg->ValueExists(name)) {
      reg->DeleteValue(name);
      WriteRecord(*reg, kEqDefaultsName, defaults);
      FCurPrstEdit->SetText(kEqDefaultsName);
      LoadRecord(defaults);
    }
  } catch (const Exception&) {
    MessageDlg(kPresetRegError, mtError, {mbOK}, 0);
  }
  // Runs even when a registry step threw, so the name leaves the list either way.
  PrstLstBx->Items()->Delete(PrstLstBx->ItemIndex());
  ClosePanel();
}

// Removing every default-subkey value before the write leaves exactly this preset there; the
// record is also loaded and made current.
void TEqPresetPanel::DfltBtnClick(TObject*) {
  if (!HasSelection()) return;
  const String name = SelectedName();
  try {
    auto reg = PresetRegistry();
    std::optional<std::vector<Byte>> rec;
    if (reg->OpenKey(Key(), false) && reg->ValueExists(name)) rec = ReadWidened(*reg, name);
    // A preset gone from the key is not made the default.
    if (rec) {
      FCurPrstEdit->SetText(name);
      LoadRecord(*rec);
      if (reg->OpenKey(DfltKey(), false)) {
        std::vector<String> names;
        reg->GetValueNames(names);
        for (const String& n : names) reg->DeleteValue(n);
        WriteRecord(*reg, name, *rec);
      }
    }
  } catch (const Exception&) {
    MessageDlg(kPresetRegError, mtError, {mbOK}, 0);
  }
  ClosePanel();
}
