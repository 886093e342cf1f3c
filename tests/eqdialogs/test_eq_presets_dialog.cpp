// The equalizer preset panel on the 15-band dialog: the first run, add (padding, duplicates,
// the default), select, update, delete and set default, widening of short records, and the
// cases where a record is missing.
#include "EqDialogsFixture.h"
#include "U_EQ15_Real.h"

namespace {

// Builds a 24-byte preset record with every byte at 15, the centre, then sets the given
// index/value pairs; indices must be below 24. A slider at position p is stored as 15 - p, so band
// 0 at -6 is stored as 21 and band 7 at 4 as 11.
std::vector<Byte> Rec15(std::initializer_list<std::pair<int, Byte>> Set) {
  std::vector<Byte> r(24, 15);
  for (auto [i, v] : Set) r[static_cast<std::size_t>(i)] = v;
  return r;
}

// Runs one opening of the 15-band dialog; Step works on it and the dialog is cancelled after.
template <class F>
void WithEq15(TMainForm* Form, TestDriver& Driver, F Step) {
  // The handler is registered before EQ15Click, so it runs once that call shows the dialog
  // modally.
  Driver.expectModal<TEQ15_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ15_Real>();
    Step(d, h);
    // While the preset panel is in front, the Cancel button can be hidden; the modal is then
    // closed with mrCancel directly.
    if (d->CancelBtn->Visible())
      h.click(d->CancelBtn);
    else
      h.close(mrCancel);
  });
  Form->EQ15Click(nullptr);
}

// Opens the panel and enters add mode, then types the name. The default box is clicked only when
// its state differs, because a click toggles it. SelBtn confirms the add.
void AddPreset(TEQ15_Real* D, ModalHandle& H, const String& Name, bool Default) {
  TEqPresetPanel& p = *D->Presets;
  H.click(D->PrstBtn);
  H.click(p.AddBtn);
  p.PrstEdit->SetText(Name);
  if (p.DfltChkBx->Checked() != Default) H.click(p.DfltChkBx);
  H.click(p.SelBtn);
}

// Returns -1 when no item matches; passing -1 to SetItemIndex leaves nothing selected.
int IndexOf(TListBox* L, const String& Name) {
  for (int i = 0; i < L->Items()->Count(); ++i)
    if (L->Items()->Strings(i) == Name) return i;
  return -1;
}

}  // namespace

// The first opening finds no presets and loads nothing. On that run a "Defaults" record of all 15s
// is stored and becomes the only value under the default key.
TEST_F(EqDialogsTest, PresetFirstRunThenDefaultsListed) {
  CreateForm();
  Open("s.wav", EqBusy16(2, 100));
  WithEq15(Form, *Driver, [](TEQ15_Real* d, ModalHandle&) {
    EXPECT_EQ(d->Presets->PrstLstBx->Items()->Count(), 0);
    EXPECT_EQ(d->CurPrstEdit->Text(), "");
  });
  EXPECT_EQ(StoredValue(kEq15Presets.Key, "Defaults"), std::vector<Byte>(24, 15));
  EXPECT_EQ(ValueNames(Dflt15()), std::vector<String>{"Defaults"});
  WithEq15(Form, *Driver, [](TEQ15_Real* d, ModalHandle&) {
    // ASSERT rather than EXPECT, so that Strings(0) below is only read when the item exists.
    ASSERT_EQ(d->Presets->PrstLstBx->Items()->Count(), 1);  // not the warning word
    EXPECT_EQ(d->Presets->PrstLstBx->Items()->Strings(0), "Defaults");
    EXPECT_EQ(d->CurPrstEdit->Text(), "Defaults");
    EXPECT_FALSE(d->Gains->fGainLocked);
  });
}

TEST_F(EqDialogsTest, PresetSaveLoadDeleteRoundTrip) {
  CreateForm();
  Open("s.wav", EqBusy16(2, 100));
  // An empty first opening, so that "Defaults" already exists before the preset is added.
  WithEq15(Form, *Driver, [](TEQ15_Real*, ModalHandle&) {});
  // Band 0 at -6 gives 21, band 7 at 4 gives 11, gain 0 at 3 gives 12 and gain 1 at -2 gives 17.
  const std::vector<Byte> expected = Rec15({{0, 21}, {7, 11}, {15, 12}, {16, 17}});
  WithEq15(Form, *Driver, [&](TEQ15_Real* d, ModalHandle& h) {
    d->BandTkBr[0]->SetPosition(-6);
    d->BandTkBr[7]->SetPosition(4);
    d->Gains->GChTkBr[0]->SetPosition(3);
    d->Gains->GChTkBr[1]->SetPosition(-2);
    TEqPresetPanel& p = *d->Presets;
    h.click(d->PrstBtn);
    EXPECT_FALSE(d->ApplyBtn->Visible());
    EXPECT_TRUE(p.PrstPnl->Visible());
    KvPump();
    KvSaveShot(d, "eq15_presets_list");
    h.click(p.AddBtn);
    EXPECT_EQ(p.SelBtn->Caption(), "Apply");
    KvPump();
    KvSaveShot(d, "eq15_presets_add");
    h.click(p.PrstCnclBtn);
    h.click(p.UpDateBtn);
    EXPECT_EQ(p.SelBtn->Caption(), "Apply Change");
    KvPump();
    KvSaveShot(d, "eq15_presets_update");
    h.click(p.PrstCnclBtn);
    h.click(p.PrstCnclBtn);
    EXPECT_TRUE(d->ApplyBtn->Visible());
    // "ab" is padded with underscores to eight characters.
    AddPreset(d, h, "ab", true);
    EXPECT_EQ(d->CurPrstEdit->Text(), "ab______");
    EXPECT_FALSE(p.PrstPnl->Visible());
    // The same name in capitals, padded, is a duplicate and stays in add mode.
    h.driver().expectMessage("Duplicate Preset Name");
    // "AB" pads to "AB______" and still counts as a duplicate of "ab______", so the comparison
    // ignores case.
    AddPreset(d, h, "AB", true);
    EXPECT_EQ(p.PrstEdit->Text(), "AB______");
    EXPECT_EQ(p.SelBtn->Caption(), "Apply");
    h.driver().expectMessage("Preset Name must be between 1 and 8 characters");
    p.PrstEdit->SetText(" x");
    h.click(p.SelBtn);
    h.click(p.PrstCnclBtn);
    h.click(p.PrstCnclBtn);
  });
  EXPECT_EQ(StoredValue(kEq15Presets.Key, "ab______"), expected);
  EXPECT_EQ(StoredValue(Dflt15(), "ab______"), expected);
  // Adding "ab" as default replaces "Defaults", so the default key holds exactly one value.
  EXPECT_EQ(ValueNames(Dflt15()).size(), 1u);
  WithEq15(Form, *Driver, [&](TEQ15_Real* d, ModalHandle& h) {
    // The default loads at creation.
    EXPECT_EQ(d->CurPrstEdit->Text(), "ab______");
    EXPECT_EQ(d->BandTkBr[0]->Position(), -6);
    EXPECT_EQ(d->Gains->GChTkBr[1]->Position(), -2);
    // Reset first, so that the values checked after Select can only come from the stored record.
    h.click(d->RstBtn);
    TEqPresetPanel& p = *d->Presets;
    h.click(d->PrstBtn);
    p.PrstLstBx->SetItemIndex(IndexOf(p.PrstLstBx, "ab______"));
    h.click(p.SelBtn);
    EXPECT_EQ(d->BandTkBr[7]->Position(), 4);
    EXPECT_EQ(d->Gains->GChTkBr[0]->Position(), 3);
    EXPECT_EQ(d->CurPrstEdit->Text(), "ab______");
    // Deleting the default brings "Defaults" back as the default and loads it.
    h.click(d->PrstBtn);
    p.PrstLstBx->SetItemIndex(IndexOf(p.PrstLstBx, "ab______"));
    h.driver().expectMessage("Delete Preset ->    ab______   \n\rAre you sure!!!", mrYes);
    h.click(p.DelBtn);
    EXPECT_EQ(d->CurPrstEdit->Text(), "Defaults");
    EXPECT_EQ(d->BandTkBr[0]->Position(), 0);
    EXPECT_EQ(IndexOf(p.PrstLstBx, "ab______"), -1);
  });
  EXPECT_FALSE(StoredValue(kEq15Presets.Key, "ab______"));
  EXPECT_EQ(ValueNames(Dflt15()), std::vector<String>{"Defaults"});
}

TEST_F(EqDialogsTest, PresetRefusals) {
  CreateForm();
  Open("s.wav", EqBusy16(2, 100));
  WithEq15(Form, *Driver, [](TEQ15_Real*, ModalHandle&) {});
  WithEq15(Form, *Driver, [](TEQ15_Real* d, ModalHandle& h) {
    TEqPresetPanel& p = *d->Presets;
    h.click(d->PrstBtn);
    p.PrstLstBx->SetItemIndex(-1);
    // With nothing selected, each of Select, Delete and Set Default shows the same message. The
    // panel stays open with SelBtn still captioned "Select".
    for (TButton* b : {p.SelBtn, p.DelBtn, p.DfltBtn}) {
      h.driver().expectMessage("Must choose a preset!!!");
      h.click(b);
      EXPECT_EQ(p.SelBtn->Caption(), "Select");
      EXPECT_TRUE(p.PrstPnl->Visible());
    }
    p.PrstLstBx->SetItemIndex(IndexOf(p.PrstLstBx, "Defaults"));
    h.driver().expectMessage("Can not Delete 'Defaults' preset!!!");
    h.click(p.DelBtn);
    // Update mode is entered, but applying it to "Defaults" is refused and the caption returns to
    // "Select".
    h.click(p.UpDateBtn);
    h.driver().expectMessage("Can not alter 'Defaults' preset!!!\n\rChoose another, or Add a new one");
    h.click(p.SelBtn);
    EXPECT_EQ(p.SelBtn->Caption(), "Select");
    h.click(p.PrstCnclBtn);
  });
}

// Stored records as another version or an outside edit left them.
TEST_F(EqDialogsTest, PresetStoredEdgeCases) {
  CreateForm();
  Open("s.wav", EqBusy16(2, 100));
  WithEq15(Form, *Driver, [](TEQ15_Real*, ModalHandle&) {});
  // 17 bytes: 15 bands and two channels; widened when listed.
  std::vector<Byte> shortRec(17, 15);
  // Bytes 15 and 16 are the two channel gains; no link byte follows them.
  shortRec[15] = 20;
  shortRec[16] = 9;
  StoreValue(kEq15Presets.Key, "old", shortRec);
  // A link byte of 16 loads linked; gain bytes 0 and 31 load as the slider's ends.
  StoreValue(kEq15Presets.Key, "lnk", Rec15({{0, 0}, {1, 31}, {23, 16}}));
  // A value of another type is no preset: not listed, no registry error.
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kEq15Presets.Key, false));
    reg.WriteString("txt", "zz");
    reg.WriteInteger("num", 7);
  }
  // Values of string and integer type are skipped when the list is filled.
  WithEq15(Form, *Driver, [](TEQ15_Real* d, ModalHandle& h) {
    TEqPresetPanel& p = *d->Presets;
    EXPECT_EQ(IndexOf(p.PrstLstBx, "txt"), -1);
    EXPECT_EQ(IndexOf(p.PrstLstBx, "num"), -1);
    h.click(d->PrstBtn);
    p.PrstLstBx->SetItemIndex(IndexOf(p.PrstLstBx, "lnk"));
    h.click(p.SelBtn);
    // Link byte 16 loads the gains locked and shows the lock button.
    EXPECT_TRUE(d->Gains->fGainLocked);
    EXPECT_TRUE(d->Gains->LockBitBtn->Visible());
    // Byte 0 loads band 0 at +15. Byte 31 would give 15 - 31 = -16, but band 1 loads at the
    // slider's end, -15.
    EXPECT_EQ(d->BandTkBr[0]->Position(), 15);
    EXPECT_EQ(d->BandTkBr[1]->Position(), -15);
  });
  // Widening keeps bytes 15 and 16 and fills gain bytes 17 to 22 with byte 15's value, 20. Byte 23
  // keeps the 15 that Rec15 puts there.
  EXPECT_EQ(StoredValue(kEq15Presets.Key, "old"),
            Rec15({{15, 20}, {16, 9}, {17, 20}, {18, 20}, {19, 20}, {20, 20}, {21, 20}, {22, 20}}));
  // A default key left without a value loads nothing.
  for (const String& n : ValueNames(Dflt15())) {
    // Every value under the default key is removed, leaving the key empty.
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(Dflt15(), false));
    reg.DeleteValue(n);
  }
  // With no default value, the name stays empty and the sliders stay at their centres.
  WithEq15(Form, *Driver, [](TEQ15_Real* d, ModalHandle&) {
    EXPECT_EQ(d->CurPrstEdit->Text(), "");
    EXPECT_EQ(d->BandTkBr[0]->Position(), 0);
  });
  // Deleting the default when "Defaults" is gone writes the built-in record.
  StoreValue(Dflt15(), "lnk", Rec15({{23, 240}}));
  {
    // "Defaults" is removed from the preset key, so a later delete of the default has no stored
    // record to fall back on.
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kEq15Presets.Key, false));
    reg.DeleteValue("Defaults");
  }
  // "lnk", with link byte 240, is the default and loads at creation. Deleting it makes "Defaults"
  // current again and unlocks the gains.
  WithEq15(Form, *Driver, [](TEQ15_Real* d, ModalHandle& h) {
    EXPECT_EQ(d->CurPrstEdit->Text(), "lnk");
    TEqPresetPanel& p = *d->Presets;
    h.click(d->PrstBtn);
    p.PrstLstBx->SetItemIndex(IndexOf(p.PrstLstBx, "lnk"));
    h.driver().expectMessage("Delete Preset ->", mrYes);
    h.click(p.DelBtn);
    EXPECT_EQ(d->CurPrstEdit->Text(), "Defaults");
    EXPECT_FALSE(d->Gains->fGainLocked);
  });
  // The record written is the built-in one, 24 bytes of 15.
  EXPECT_EQ(StoredValue(Dflt15(), "Defaults"), std::vector<Byte>(24, 15));
}

TEST_F(EqDialogsTest, PresetSetDefault) {
  CreateForm();
  Open("s.wav", EqBusy16(2, 100));
  WithEq15(Form, *Driver, [](TEQ15_Real*, ModalHandle&) {});
  // Byte 14 at 30 loads band 14 at 15 - 30 = -15.
  StoreValue(kEq15Presets.Key, "loud", Rec15({{14, 30}}));
  WithEq15(Form, *Driver, [](TEQ15_Real* d, ModalHandle& h) {
    TEqPresetPanel& p = *d->Presets;
    h.click(d->PrstBtn);
    p.PrstLstBx->SetItemIndex(IndexOf(p.PrstLstBx, "loud"));
    // Set Default also loads the chosen record and makes it current.
    h.click(p.DfltBtn);
    EXPECT_EQ(d->CurPrstEdit->Text(), "loud");
    EXPECT_EQ(d->BandTkBr[14]->Position(), -15);
  });
  // The new default replaces the old one rather than being added beside it.
  EXPECT_EQ(ValueNames(Dflt15()), std::vector<String>{"loud"});
  // The next opening loads "loud" at creation.
  WithEq15(Form, *Driver, [](TEQ15_Real* d, ModalHandle&) { EXPECT_EQ(d->BandTkBr[14]->Position(), -15); });
}
