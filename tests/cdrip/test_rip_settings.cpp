// The settings page: filling, Apply with the type defaults, OK into the registry, the
// defaults button, detection again, and the drive information dialog.
#include <gtest/gtest.h>

#include "RipTestSupport.h"
#include "U_Show2a.h"

namespace {

TEST_F(RipTest, SettingsPageFillsAppliesAndStores) {
  UseDisc({100});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    h.click(d->SetBtn1);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Settings);
    EXPECT_EQ(d->Height(), 427);
    EXPECT_EQ(d->Width(), 481);
    EXPECT_EQ(d->CDLstBx2->Count(), 1);
    EXPECT_EQ(d->RdSpdEdit1->Text(), "40");  // the drive's maximum speed
    EXPECT_EQ(d->RdSctEdit1->Text(), "26");
    EXPECT_EQ(d->RdOvLpEdit1->Text(), "7");
    EXPECT_TRUE(d->JtrChkBx1->Checked());
    EXPECT_EQ(d->DrvTypeLstBx1->ItemIndex(), 0);  // detected MMC
    EXPECT_EQ(d->RdMthdLstBx1->ItemIndex(), 5);   // MMC3
    EXPECT_EQ(d->InfcRGrp1->ItemIndex(), 0);
    EXPECT_FALSE(d->RdMthdLstBx1->Enabled());
    KvSaveShot(d, "ripper_settings");

    d->DrvTypeLstBx1->SetItemIndex(20);
    h.click(d->DrvTypeLstBx1);
    EXPECT_TRUE(d->RdMthdLstBx1->Enabled());
    d->DrvTypeLstBx1->SetItemIndex(16);  // Sony: its read and speed methods whatever is chosen
    d->RdMthdLstBx1->SetItemIndex(0);
    d->SetSpdLstBx1->SetItemIndex(7);  // the empty item changes nothing
    h.click(d->ApplyBtn1);
    EXPECT_EQ(d->RdMthdLstBx1->ItemIndex(), 9);
    EXPECT_EQ(d->SetSpdLstBx1->ItemIndex(), 4);

    h.click(d->DfltBtn1);
    EXPECT_EQ(d->RdSpdEdit1->Text(), "24");
    EXPECT_EQ(d->DrvTypeLstBx1->ItemIndex(), 1);
    d->StrtOffEdit1->SetText("-2");
    d->RTryEdit1->SetText("");  // an empty field keeps its value
    h.click(d->OKBtn);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Tracks);
    EXPECT_EQ(d->TrkLstBx1->Count(), 1);  // refreshed
  });
  Form->Rip1Click(nullptr);
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(CdRomSubKey(0), false));
  EXPECT_EQ(reg.ReadString("OfStrt"), "-2");
  EXPECT_EQ(reg.ReadString("Speed"), "24");
  EXPECT_EQ(reg.ReadInteger("DT"), 1);
  EXPECT_EQ(reg.ReadString("IDStr"), "VIRTUAL");
}

TEST_F(RipTest, NotANumberStopsApplyAtThatField) {
  UseDisc({100});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    h.click(d->SetBtn1);
    d->RdSpdEdit1->SetText("8");
    d->RdOvLpEdit1->SetText("x");
    d->StrtOffEdit1->SetText("5");
    h.click(d->ApplyBtn1);
    EXPECT_EQ(RipUnit.Active().Spd, 8);
    EXPECT_EQ(RipUnit.Active().OffsStrt, 0);
  });
  Driver->expectMessage("'x' is not a valid integer value");
  Form->Rip1Click(nullptr);
}

TEST_F(RipTest, DetectAgainAndDriveInfo) {
  UseDisc({100});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    h.click(d->SetBtn1);
    h.click(d->AutoBtn1);
    EXPECT_EQ(d->CDLstBx2->Count(), 1);
    EXPECT_EQ(d->CDLstBx2->ItemIndex(), 0);
    EXPECT_EQ(RipUnit.ActiveCD, 0);
    EXPECT_FALSE(d->RdMthdLstBx1->Enabled());
    h.click(d->DrvInfBtn1);
    h.click(d->CnclBtn2);
  });
  Driver->expectMessage("This will delete existing CDRom configurations", mrYes);
  Driver->expectModal<TShow2ADlg>([](ModalHandle& h) {
    TShow2ADlg* s = h.form<TShow2ADlg>();
    EXPECT_EQ(s->Caption(), "Page 0x2A Extended CD Drive Parameters");
    EXPECT_TRUE(s->CapTxts[0]->Visible());   // CD-R read
    EXPECT_FALSE(s->CapTxts[3]->Visible());  // no DVD
    EXPECT_TRUE(s->CapTxts[19]->Visible());  // CD-DA commands
    EXPECT_EQ(s->LoadMechTxt->Caption(), "Loading Mechanism Type: Tray");
    EXPECT_EQ(s->MaxSpdTxt->Caption(),
              "Max Read Spead (obsolete-may be in error) :  40x at 7056000 bytes/sec.");
    EXPECT_EQ(s->BuffSzTxt->Caption(), "Buffer Size :  2048");
    KvSaveShot(s, "ripper_show2a");
    h.click(s->OKBtn);
  });
  Form->Rip1Click(nullptr);
}

TEST_F(RipTest, SecondDriveAndStoredActiveDrive) {
  kvtest::WriteCdFolder(Dir + "/disc2", {300, 20});
  UseDisc({100});
  kvtest::UseVirtualDisc(Dir + "/disc:" + Dir + "/disc2");
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    ASSERT_EQ(d->CDLstBx1->Count(), 2);
    EXPECT_EQ(d->TrkLstBx1->Count(), 1);
    d->CDLstBx1->SetItemIndex(1);
    h.click(d->CDLstBx1);
    EXPECT_EQ(RipUnit.ActiveCD, 1);
    EXPECT_EQ(d->TrkLstBx1->Count(), 2);
  });
  Form->Rip1Click(nullptr);
  // The next visit loads the table from the registry and starts on the stored drive.
  ExpectDialog([&](ModalHandle&, TRipperDlg* d) {
    EXPECT_EQ(d->CDLstBx1->ItemIndex(), 1);
    EXPECT_EQ(d->TrkLstBx1->Count(), 2);
  });
  Form->Rip1Click(nullptr);
}

// A drive table holding no drive (a "CDRomData" key with "ActCD" alone) counts as none: the
// drives are detected again, stored, and the dialog opens on them.
TEST_F(RipTest, AnEmptyDriveTableIsDetectedAgain) {
  UseDisc({100});
  SetRegString(kCdRomDataKey, "ActCD", "0");
  ExpectDialog([](ModalHandle&, TRipperDlg* d) {
    EXPECT_EQ(d->CDLstBx1->Count(), 1);
    EXPECT_EQ(d->TrkLstBx1->Count(), 1);
  });
  Form->Rip1Click(nullptr);
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(CdRomSubKey(0), false));
  EXPECT_EQ(reg.ReadString("IDStr"), "VIRTUAL");
}

}  // namespace
