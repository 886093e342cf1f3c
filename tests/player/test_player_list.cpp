// The playlist: .m3u files read and written, the sorted views, adding and removing, playing
// through the list to its end, and an entry whose file has gone.
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <map>

#include "PlayerFixture.h"
#include "SysUtils.h"
#include "WavBuilder.h"
#include "internal/QtBridge.h"

namespace {

std::string ReadText(const std::string& Path) {
  const std::vector<std::uint8_t> b = kvtest::ReadFile(Path);
  return std::string(b.begin(), b.end());
}

class PlayerListTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    CreateForm();
    KvClick(Form->ShowPlaySpdBtn1);
  }
  // An MP3 with an ID3v1 tag (lame writes it at the end).
  std::string TaggedMp3(const std::string& Name, const std::string& Title, const std::string& Artist,
                        double Seconds = 0.3) {
    const std::string plain = MakeMp3(Name + ".plain", 2, 44100, static_cast<std::size_t>(Seconds * 44100));
    std::vector<std::uint8_t> b = kvtest::ReadFile(plain);
    std::vector<std::uint8_t> tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, Title.data(), std::min<std::size_t>(Title.size(), 30));
    std::memcpy(tag.data() + 33, Artist.data(), std::min<std::size_t>(Artist.size(), 30));
    std::memcpy(tag.data() + 63, "Album", 5);
    std::memcpy(tag.data() + 93, "2001", 4);
    tag[127] = 12;
    b.insert(b.end(), tag.begin(), tag.end());
    const std::string path = Dir + "/" + Name;
    kvtest::WriteFile(path, b);
    return path;
  }
  std::string WriteList(const std::string& Name, const std::string& Text) {
    const std::string path = Dir + "/" + Name;
    kvtest::WriteFile(path, std::vector<std::uint8_t>(Text.begin(), Text.end()));
    return path;
  }
  // Opens a list; Message is a box the reading shows ("" for none).
  void OpenList(const std::string& Path, const char* Message = "") {
    Driver->expectOpenDialog(Path);
    if (*Message != '\0') Driver->expectMessage(Message, mrOk);
    KvClick(Form->PlayLstOpenSpdBtn1);
  }
  // A press, release or double-click press (Type) of the left button on line Line of the
  // playlist box, sent to the list's viewport as the window system delivers it.
  void MouseOnLine(int Line, QEvent::Type Type) {
    auto* l = qobject_cast<QListWidget*>(vclq::WidgetOf(Form->PlyLstItmLstBx1));
    ASSERT_NE(l, nullptr);
    QWidget* v = l->viewport();
    const QPointF at = l->visualItemRect(l->item(Line)).center();
    const bool held = Type != QEvent::MouseButtonRelease;
    QMouseEvent e(Type, at, v->mapToGlobal(at), Qt::LeftButton, held ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(v, &e);
    Settle();
  }
  // Every control and menu item of the window by name, and whether it is enabled.
  std::map<String, bool> EnabledControls() const {
    std::map<String, bool> out;
    for (int i = 0; i < Form->ComponentCount(); ++i) {
      TComponent* c = Form->Components(i);
      if (auto* control = dynamic_cast<TControl*>(c)) out[c->Name()] = control->Enabled();
      if (auto* item = dynamic_cast<TMenuItem*>(c)) out[c->Name()] = item->Enabled();
    }
    return out;
  }
  std::vector<String> Lines() const {
    std::vector<String> out;
    for (int i = 0; i < Form->PlyLstItmLstBx1->Count(); ++i)
      out.push_back(Form->PlyLstItmLstBx1->Items()->Get(i));
    return out;
  }
};

TEST_F(PlayerListTest, AreaShowsAndHides) {
  EXPECT_EQ(Form->Width(), 640);
  EXPECT_TRUE(Form->PlyLstOn);
  EXPECT_FALSE(Form->PlayPnl1->Visible());
  EXPECT_TRUE(Form->PlayLstPlyPnl1->Visible());
  EXPECT_TRUE(Form->PlayLstOpenSpdBtn1->Enabled());
  EXPECT_FALSE(Form->OpenSpdBtn1->Enabled());
  EXPECT_EQ(Form->PlyLstSrtSelCmbBx1->Items()->Get(0), "TITLE");
  KvClick(Form->EqSpdBtn1);
  EXPECT_EQ(Form->Width(), 640);
  EXPECT_EQ(Form->Height(), 430);
  EXPECT_EQ(Form->PlyLstPnl1->Height(), 255);
  KvClick(Form->HidePlaySpdBtn1);
  EXPECT_EQ(Form->Width(), 362);
  EXPECT_FALSE(Form->PlyLstOn);
  EXPECT_TRUE(Form->PlayPnl1->Visible());
  EXPECT_TRUE(Form->OpenSpdBtn1->Enabled());
}

TEST_F(PlayerListTest, ReadsUntilTheEmptyLineAndSortsByTitle) {
  const std::string a = TaggedMp3("a.mp3", "Rock", "B");
  const std::string b = TaggedMp3("b.mp3", "Jazz+Funk", "A");
  const std::string c = TaggedMp3("c.mp3", "Never", "C");
  OpenList(WriteList("list.m3u", a + "\r\n" + b + "\n\r\n" + c + "\r\n"));
  EXPECT_EQ(Form->PlayLstDat.size(), 2u);
  EXPECT_EQ(Lines(), (std::vector<String>{"JAZZ+FUNK", "ROCK"}));
  EXPECT_FALSE(Form->PlayLstOpenSpdBtn1->Enabled());
  EXPECT_TRUE(Form->PlyLstPlyBitBtn1->Enabled());
  EXPECT_TRUE(Form->PlyLstNxtBitBtn1->Enabled());
  EXPECT_EQ(Form->OpenDlg1->DefaultExt(), "mp3");
  // Each line finds its own record even with "+" in the title.
  Form->PlyLstItmLstBx1->SetItemIndex(0);
  Form->PlyLstItmLstBx1MouseUp(nullptr, mbLeft, {}, 0, 0);
  EXPECT_EQ(Form->MP3PlayerFileName, b);
  // By artist: the combo box lists A then B, the box shows A's titles.
  Form->PlyLstSortRGrp1->SetItemIndex(1);
  EXPECT_EQ(Form->PlyLstSrtSelCmbBx1->Items()->Get(0), "A");
  EXPECT_EQ(Form->PlyLstSrtSelCmbBx1->Items()->Get(1), "B");
  EXPECT_EQ(Lines(), (std::vector<String>{"JAZZ+FUNK"}));
}

TEST_F(PlayerListTest, RefusedLinesAndMissingFiles) {
  const std::string a = TaggedMp3("a.mp3", "First", "X");
  OpenList(WriteList("bad.m3u", a + "\r\n" + Dir + "/what?.mp3\r\n"), "Invalid Playlist Data!!");
  EXPECT_EQ(Form->PlayLstDat.size(), 1u);
  EXPECT_EQ(Lines(), (std::vector<String>{"FIRST"}));  // what was read before the line shows
  KvClick(Form->PlyLstCloseSpdBtn1);
  EXPECT_TRUE(Form->PlayLstDat.empty());
  // A path that no longer exists passes the test with its own name, not the last file's tag.
  OpenList(WriteList("gone.m3u", a + "\r\n" + Dir + "/Gone.Song.mp3\r\n"));
  ASSERT_EQ(Form->PlayLstDat.size(), 2u);
  EXPECT_EQ(Form->PlayLstDat[1].Title, "GONE");
  EXPECT_EQ(Form->PlayLstDat[1].Artist, "NONE");
  EXPECT_EQ(Form->PlayLstDat[1].Album, "NONE");
  KvClick(Form->PlyLstCloseSpdBtn1);
  OpenList(WriteList("list.txt", a + "\r\n"), "Invalid File Type!!");
  EXPECT_TRUE(Form->PlayLstDat.empty());
}

TEST_F(PlayerListTest, SavedInRecordOrderAsUtf8WithCrLf) {
  const std::string a = TaggedMp3("caf\xC3\xA9.mp3", "Zed", "X");
  const std::string b = TaggedMp3("b.mp3", "Alpha", "Y");
  OpenList(WriteList("in.m3u", a + "\n" + b + "\n"));
  const std::string out = Dir + "/out.m3u";
  Driver->expectSaveDialog(out);
  Driver->expectMessage("Include Full Path In Playlist?", mrNo);
  KvClick(Form->PlyLstSaveSpdBtn1);
  EXPECT_EQ(ReadText(out), "caf\xC3\xA9.mp3\r\nb.mp3\r\n");
  Driver->expectSaveDialog(out);
  Driver->expectMessage("Include Full Path In Playlist?", mrYes);
  KvClick(Form->PlyLstSaveSpdBtn1);
  EXPECT_EQ(ReadText(out), a + "\r\n" + b + "\r\n");
  EXPECT_EQ(Form->SaveDlg1->DefaultExt(), "wav");
}

// A relative line names a file in the list's own folder, wherever the program runs from; the
// entry keeps the file's full path, which a list saved with full paths holds.
TEST_F(PlayerListTest, RelativeLinesNameFilesInTheListsFolder) {
  ForceDirectories(Dir + "/lists/sub");
  const std::string a = TaggedMp3("lists/a.mp3", "Aa", "X");
  const std::string c = TaggedMp3("lists/sub/c.mp3", "Cc", "X");
  OpenList(WriteList("lists/in.m3u", "a.mp3\r\nsub/../sub/c.mp3\r\n"));
  ASSERT_EQ(Form->PlayLstDat.size(), 2u);
  EXPECT_EQ(Form->PlayLstDat[0].Location, a);
  EXPECT_EQ(Form->PlayLstDat[1].Location, c);
  EXPECT_EQ(Lines(), (std::vector<String>{"AA", "CC"}));  // read from the files' own tags
  const std::string out = Dir + "/out.m3u";
  Driver->expectSaveDialog(out);
  Driver->expectMessage("Include Full Path In Playlist?", mrYes);
  KvClick(Form->PlyLstSaveSpdBtn1);
  EXPECT_EQ(ReadText(out), a + "\r\n" + c + "\r\n");
}

TEST_F(PlayerListTest, AddDropsAFailingFileAndThoseAfterIt) {
  const std::string a = TaggedMp3("a.mp3", "One", "X");
  const std::string notMp3 = Dir + "/not.mp3";
  kvtest::WriteFile(notMp3, std::vector<std::uint8_t>(600, 0x41));
  const std::string c = TaggedMp3("c.mp3", "Three", "X");
  Driver->expectOpenDialog(std::vector<String>{a, notMp3, c});
  KvClick(Form->PlyLstAddSpdBtn1);
  ASSERT_EQ(Form->PlayLstDat.size(), 1u);
  EXPECT_EQ(Lines(), (std::vector<String>{"ONE"}));
  EXPECT_FALSE(Form->PlyLstNxtBitBtn1->Enabled());
  // Removing the last entry empties the area and offers "Open a Playlist" again.
  KvClick(Form->PlyLstDelSpdBtn1);
  EXPECT_TRUE(Form->PlayLstDat.empty());
  EXPECT_TRUE(Form->PlayLstOpenSpdBtn1->Enabled());
  EXPECT_FALSE(Form->PlyLstPlyBitBtn1->Enabled());
}

TEST_F(PlayerListTest, PlaysThroughAndStopsOnTheFirstLine) {
  const std::string a = TaggedMp3("a.mp3", "Aa", "X", 0.6);
  const std::string b = TaggedMp3("b.mp3", "Bb", "X", 0.6);
  OpenList(WriteList("two.m3u", a + "\r\n" + b + "\r\n"));
  KvClick(Form->PlyLstPlyBitBtn1);
  EXPECT_TRUE(Form->PlayTheList);
  EXPECT_TRUE(Form->PlayActive());
  EXPECT_FALSE(Form->PlyLstCloseSpdBtn1->Enabled());
  Driver->expectMessage("Stop the Playlist Before Adding a Song!", mrOk);
  KvClick(Form->PlyLstAddSpdBtn1);
  Advance(800);
  EXPECT_EQ(Form->PlyLstItmLstBx1->ItemIndex(), 1);
  EXPECT_EQ(Form->MP3PlayerFileName, b);
  EXPECT_TRUE(Form->PlayActive());
  Advance(1000);
  EXPECT_FALSE(Form->PlayTheList);
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_FALSE(Form->IsOpen);
  EXPECT_EQ(Form->PlyLstItmLstBx1->ItemIndex(), 0);
  EXPECT_TRUE(Form->PlyLstPlyBitBtn1->Enabled());
}

// A click on another line while the list plays: the press stops the list (an ordinary stop,
// the list does not step), the release plays the clicked entry alone, and playback stops
// after it with the controls of a stopped list. What the device plays is captured: the first
// track cut short, then the whole clicked one once (a double click too plays it once, from
// its start), then nothing.
TEST_F(PlayerListTest, AClickWhileTheListPlaysPlaysThatEntryAlone) {
  const std::string a = TaggedMp3("a.mp3", "Aa", "X", 0.6);
  const std::string b = TaggedMp3("b.mp3", "Bb", "X", 0.6);
  const std::string c = TaggedMp3("c.mp3", "Cc", "X", 0.4);
  const kvtest::ParsedWav wantA = kvtest::ReadWavForTest(kvtest::ReadFile(ReferenceWav(a)));
  const kvtest::ParsedWav wantC = kvtest::ReadWavForTest(kvtest::ReadFile(ReferenceWav(c)));
  ASSERT_TRUE(wantA.ok && wantC.ok);
  OpenList(WriteList("three.m3u", a + "\r\n" + b + "\r\n" + c + "\r\n"));
  Form->SetVisible(true);
  Settle();
  // The controls of the list stopped on the clicked line.
  Form->PlyLstItmLstBx1->SetItemIndex(2);
  KvClick(Form->PlyLstPlyBitBtn1);
  Advance(100);
  KvClick(Form->PlyLstStpBitBtn1);
  const std::map<String, bool> stopped = EnabledControls();
  struct Click {
    const char* name;
    int holdMs;
    bool twice;
  };
  const Click clicks[] = {{"a quick click", 0, false}, {"a held press", 300, false}, {"a double click", 0, true}};
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.name);
    const std::string capture = Dir + "/click" + std::to_string(&click - clicks) + ".wav";
    setenv("WAVEAUDIO_CAPTURE", capture.c_str(), 1);
    Form->PlyLstItmLstBx1->SetItemIndex(0);
    KvClick(Form->PlyLstPlyBitBtn1);
    ASSERT_TRUE(Form->PlayTheList);
    Advance(150);
    MouseOnLine(2, QEvent::MouseButtonPress);
    EXPECT_FALSE(Form->PlayActive());
    EXPECT_FALSE(Form->PlayTheList);
    EXPECT_EQ(Form->PlyLstItmLstBx1->ItemIndex(), 2);
    Advance(click.holdMs);
    EXPECT_FALSE(Form->PlayActive());  // nothing plays while the button is held
    MouseOnLine(2, QEvent::MouseButtonRelease);
    if (click.twice) {
      Advance(80);
      MouseOnLine(2, QEvent::MouseButtonDblClick);
      MouseOnLine(2, QEvent::MouseButtonRelease);
    }
    EXPECT_TRUE(Form->PlayActive());
    EXPECT_EQ(Form->MP3PlayerFileName, c);
    EXPECT_FALSE(Form->PlyLstPlyBitBtn1->Enabled());
    EXPECT_TRUE(Form->PlyLstPseBitBtn1->Enabled());
    Advance(2000);
    EXPECT_FALSE(Form->PlayActive());
    EXPECT_FALSE(Form->PlayTheList);
    EXPECT_FALSE(Form->IsOpen);
    EXPECT_EQ(Form->PlyLstItmLstBx1->ItemIndex(), 2);
    EXPECT_EQ(EnabledControls(), stopped);  // "Play" plays the list from the clicked line
    unsetenv("WAVEAUDIO_CAPTURE");
    const kvtest::ParsedWav first = kvtest::ReadWavForTest(kvtest::ReadFile(capture));
    const std::string numbered = capture.substr(0, capture.size() - 4);
    const kvtest::ParsedWav second = kvtest::ReadWavForTest(kvtest::ReadFile(numbered + ".2.wav"));
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(second.ok) << second.error;
    ASSERT_LT(first.data.size(), wantA.data.size());
    EXPECT_EQ(kvtest::DescribeByteDiff(first.data,
                                       std::vector<std::uint8_t>(wantA.data.begin(),
                                                                 wantA.data.begin() +
                                                                     static_cast<std::ptrdiff_t>(first.data.size()))),
              "");
    EXPECT_EQ(kvtest::DescribeByteDiff(second.data, wantC.data), "");
    EXPECT_FALSE(std::filesystem::exists(numbered + ".3.wav"));
  }
  PlayerShot(Form, "player_list_clicked_entry_ended");
}

// An entry whose file has gone is reported with its name and passed over; the list ends
// when no entry after it is left.
TEST_F(PlayerListTest, AMissingEntryIsSkipped) {
  const std::string a = TaggedMp3("a.mp3", "Aa", "X", 0.6);
  const std::string b = TaggedMp3("b.mp3", "Bb", "X", 0.6);
  const std::string c = TaggedMp3("c.mp3", "Cc", "X", 0.6);
  OpenList(WriteList("three.m3u", a + "\r\n" + b + "\r\n" + c + "\r\n"));
  std::remove(b.c_str());
  KvClick(Form->PlyLstPlyBitBtn1);
  Driver->expectMessage("Can NOT Set Up Decoder !\n\r" + b + ": No such file or directory", mrOk);
  Advance(800);
  EXPECT_TRUE(Form->PlayTheList);
  EXPECT_TRUE(Form->PlayActive());
  EXPECT_EQ(Form->MP3PlayerFileName, c);
  EXPECT_EQ(Form->PlyLstItmLstBx1->ItemIndex(), 2);
  EXPECT_FALSE(Form->PlyLstNxtBitBtn1->Enabled());
  Advance(1000);
  EXPECT_FALSE(Form->PlayTheList);
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_EQ(Form->PlyLstItmLstBx1->ItemIndex(), 0);
  EXPECT_EQ(Form->PlayLstDat.size(), 3u);
  EXPECT_TRUE(Driver->Halts.empty());
  // Missing at the end, and missing where "Play" starts: the list ends, or goes on past it.
  std::remove(c.c_str());
  Form->PlyLstItmLstBx1->SetItemIndex(1);
  Driver->expectMessage(b + ": No such file or directory", mrOk);
  Driver->expectMessage(c + ": No such file or directory", mrOk);
  KvClick(Form->PlyLstPlyBitBtn1);
  Settle();
  EXPECT_FALSE(Form->PlayTheList);
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_TRUE(Form->PlyLstPlyBitBtn1->Enabled());
}

}  // namespace
