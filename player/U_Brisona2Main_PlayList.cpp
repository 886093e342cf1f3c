// The playlist area: entries made from the files' tags, the sorted views, .m3u files, adding
// and removing tracks.
#include <fstream>
#include <iterator>
#include <sstream>

#include "M3u.h"
#include "PlayerMath.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "U_Brisona2Main.h"

namespace {

// An error box with only an OK button.
void ListError(const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); }

// Adds S to a list kept in the playlist's order, ignoring duplicates.
void ListSortedAdd(TStringList* L, const String& S) {
  // A binary search in PlaylistCompare order, where a negative result puts the existing entry
  // before S. For ["A","C"] and S="B": mid=1 compares C against B and gives a positive result, so
  // hi=1. Then mid=0 compares A against B and gives a negative result, so lo=1. B is inserted at
  // 1, giving A,B,C.
  int lo = 0, hi = L->Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int c = PlaylistCompare(L->Get(mid), S);
    // An equal entry is not added again, so the artist and album lists hold each name once. Title
    // keys carry the record index, so duplicate titles all stay.
    if (c == 0) return;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  L->Insert(lo, S);
}

String ListKey(const TPlayLstDat& R, std::size_t Index) {
  // The key is the title, "+", and the record's index in PlayLstDat, for example "Intro+3". The
  // index keeps keys unique and leads back to the record.
  return R.Title + "+" + IntToStr(static_cast<Integer>(Index));
}

String ListTitleOf(const String& Key) {
  // Splits at the last '+', so a title that contains one keeps it: "A+B+2" gives "A+B". A key with
  // no '+' is returned whole.
  const std::size_t plus = Key.rfind('+');
  return plus == String::npos ? Key : Key.substr(0, plus);
}

}  // namespace

// Reads the tags from pDecGfp and the path from MP3PlayerFileName. Both callers here run it right
// after TestMP3Valid(true) has accepted that name. Each tag is built from its Chars and Len and
// then passed through PlaylistField.
void TMainForm1::MakeRecord(TPlayLstDat& Rec) {
  Rec.Title = PlaylistField(String(pDecGfp->Title.Chars, pDecGfp->Title.Len));
  Rec.Artist = PlaylistField(String(pDecGfp->Artist.Chars, pDecGfp->Artist.Len));
  Rec.Album = PlaylistField(String(pDecGfp->Album.Chars, pDecGfp->Album.Len));
  Rec.Location = MP3PlayerFileName;
}

int TMainForm1::SelectedRecord() const {
  // The box and TitleLst are filled line for line in the same order, so the selected line's key
  // gives the record index. The result is -1 when there is no selection, no lists, or an index
  // outside PlayLstDat.
  const int line = PlyLstItmLstBx1->ItemIndex();
  if (!TitleLst || line < 0 || line >= TitleLst->Count()) return -1;
  const int rec = PlaylistKeyIndex(TitleLst->Get(line));
  return rec >= 0 && static_cast<std::size_t>(rec) < PlayLstDat.size() ? rec : -1;
}

void TMainForm1::FillTitlesFor(const String& Name, bool ByArtist) {
  TitleLst->Clear();
  PlyLstItmLstBx1->Items()->Clear();
  // Keeps only the records whose artist, or whose album, equals Name exactly; the matching titles
  // are sorted into TitleLst.
  for (std::size_t i = 0; i < PlayLstDat.size(); ++i) {
    const TPlayLstDat& r = PlayLstDat[i];
    if ((ByArtist ? r.Artist : r.Album) == Name) ListSortedAdd(TitleLst.get(), ListKey(r, i));
  }
  // The box shows only the title part of each key, without the "+index".
  for (int k = 0; k < TitleLst->Count(); ++k) PlyLstItmLstBx1->Items()->Add(ListTitleOf(TitleLst->Get(k)));
  if (PlyLstItmLstBx1->Count() > 0) PlyLstItmLstBx1->SetItemIndex(0);
}

void TMainForm1::LoadLists() {
  // The lists exist only while the playlist area is shown, so nothing is rebuilt when it is
  // hidden.
  if (!TitleLst) return;
  TitleLst->Clear();
  ArtistLst->Clear();
  AlbumLst->Clear();
  for (const TPlayLstDat& r : PlayLstDat) {
    ListSortedAdd(ArtistLst.get(), r.Artist);
    ListSortedAdd(AlbumLst.get(), r.Album);
  }
  PlyLstSrtSelCmbBx1->Items()->Clear();
  const int sort = PlyLstSortRGrp1->ItemIndex();
  // Index 1 views by artist and index 2 by album; any other index lists every title.
  if (sort == 1 || sort == 2) {
    TStringList* names = sort == 1 ? ArtistLst.get() : AlbumLst.get();
    for (int k = 0; k < names->Count(); ++k) PlyLstSrtSelCmbBx1->Items()->Add(names->Get(k));
    PlyLstSrtSelCmbBx1->SetItemIndex(0);
    if (PlyLstSrtSelCmbBx1->CanFocus()) PlyLstSrtSelCmbBx1->SetFocus();
    // Every record adds its artist and album, so names is empty only when PlayLstDat is empty, and
    // then the box ends empty.
    FillTitlesFor(names->Count() > 0 ? names->Get(0) : String(), sort == 1);
    return;
  }
  // In the title view the combo holds the single line "TITLE".
  PlyLstSrtSelCmbBx1->Items()->Add("TITLE");
  PlyLstSrtSelCmbBx1->SetItemIndex(0);
  PlyLstItmLstBx1->Items()->Clear();
  for (std::size_t i = 0; i < PlayLstDat.size(); ++i)
    ListSortedAdd(TitleLst.get(), ListKey(PlayLstDat[i], i));
  for (int k = 0; k < TitleLst->Count(); ++k) PlyLstItmLstBx1->Items()->Add(ListTitleOf(TitleLst->Get(k)));
  if (PlyLstItmLstBx1->Count() > 0) PlyLstItmLstBx1->SetItemIndex(0);
}

void TMainForm1::PlyLstSortRGrp1Click(TObject*) { LoadLists(); }

void TMainForm1::PlyLstSrtSelCmbBx1Click(TObject*) {
  const int sort = PlyLstSortRGrp1->ItemIndex();
  // A pick in the combo matters only in the artist and album views, where it refills the titles
  // for the chosen name.
  if (!TitleLst || (sort != 1 && sort != 2)) return;
  const int pick = PlyLstSrtSelCmbBx1->ItemIndex();
  if (pick < 0) return;
  FillTitlesFor(PlyLstSrtSelCmbBx1->Items()->Get(pick), sort == 1);
}

void TMainForm1::ShowPlaySpdBtn1Click(TObject*) {
  // Shows the playlist area. Any open single file is stopped and closed first, and the single-file
  // commands are disabled. The list starts with only Open, Add and Hide available.
  SetWidth(640);
  if (IsOpen) {
    StopBitBtn1Click(nullptr);
    CloseSpdBtn1Click(nullptr);
  }
  PlyLstOn = true;
  OpenSpdBtn1->SetEnabled(false);
  for (TMenuItem* m : {OpenMp31, FileInfo1, TagInfo1, CloseMp31, DecodetoFile1, ShowPlay1})
    m->SetEnabled(false);
  for (TSpeedButton* b : {CloseSpdBtn1, DecSpdBtn1, EncSpdBtn1, ShowPlaySpdBtn1}) b->SetEnabled(false);
  SepPnl1->SetVisible(true);
  PlayPnl1->SetVisible(false);
  PlayPnl1->SetEnabled(false);
  for (TWinControl* c : std::initializer_list<TWinControl*>{PlayLstCntPnl1, PlyLstSortRGrp1,
                                                            PlyLstSrtSelCmbBx1, PlyLstPnl1, PlayLstPlyPnl1}) {
    c->SetVisible(true);
    c->SetEnabled(true);
  }
  PlayLstOpenSpdBtn1->SetEnabled(true);
  OpenPlaylist1->SetEnabled(true);
  PlyLstAddSpdBtn1->SetEnabled(true);
  AddSong1->SetEnabled(true);
  HidePlaySpdBtn1->SetEnabled(true);
  HidePlay1->SetEnabled(true);
  PlyLstCloseSpdBtn1->SetEnabled(false);
  ClosePlaylist1->SetEnabled(false);
  PlyLstSaveSpdBtn1->SetEnabled(false);
  SavePlaylist1->SetEnabled(false);
  // The heights depend on EqOn: 430, 255 and 364 with the equalizer, and 280, 105 and 212 without
  // it.
  if (EqOn) {
    SetHeight(430);
    PlyLstPnl1->SetHeight(255);
    SepPnl1->SetHeight(364);
  } else {
    PlyLstPnl1->SetHeight(105);
    SetHeight(280);
    SepPnl1->SetHeight(212);
  }
  // New, empty lists replace any earlier ones. LoadLists and SelectedRecord depend on these lists
  // existing.
  TitleLst = std::make_unique<TStringList>();
  ArtistLst = std::make_unique<TStringList>();
  AlbumLst = std::make_unique<TStringList>();
  PlyLstSrtSelCmbBx1->Items()->Clear();
  PlyLstSrtSelCmbBx1->Items()->Add("TITLE");
  PlyLstSrtSelCmbBx1->SetItemIndex(0);
}

void TMainForm1::HidePlaySpdBtn1Click(TObject*) {
  // Stops the list and closes any single file. The lists are freed, so LoadLists does nothing
  // until the area is shown again, and all records are dropped. The single-file layout comes back
  // at width 362.
  PlyLstStpBitBtn1Click(nullptr);
  if (IsOpen) {
    StopBitBtn1Click(nullptr);
    CloseSpdBtn1Click(nullptr);
  }
  TitleLst.reset();
  ArtistLst.reset();
  AlbumLst.reset();
  PlyLstSrtSelCmbBx1->Items()->Clear();
  PlyLstItmLstBx1->Items()->Clear();
  PlayLstDat.clear();
  SetPlaylistTransport(false, false, false, false, false);
  PlayLstPlyPnl1->SetEnabled(false);
  PlayLstPlyPnl1->SetVisible(false);
  for (TSpeedButton* b : {PlayLstOpenSpdBtn1, PlyLstCloseSpdBtn1, PlyLstSaveSpdBtn1, PlyLstAddSpdBtn1,
                          PlyLstDelSpdBtn1, HidePlaySpdBtn1})
    b->SetEnabled(false);
  for (TMenuItem* m : {OpenPlaylist1, ClosePlaylist1, SavePlaylist1, AddSong1, DeleteSong1, HidePlay1})
    m->SetEnabled(false);
  for (TWinControl* c :
       std::initializer_list<TWinControl*>{PlyLstPnl1, PlyLstSrtSelCmbBx1, PlyLstSortRGrp1, PlayLstCntPnl1}) {
    c->SetEnabled(false);
    c->SetVisible(false);
  }
  SepPnl1->SetVisible(false);
  PlayPnl1->SetVisible(true);
  PlayPnl1->SetEnabled(true);
  if (EqOn) {
    SetHeight(430);
    PlyLstPnl1->SetHeight(255);
  } else {
    PlyLstPnl1->SetHeight(105);
    SetHeight(280);
  }
  SetWidth(362);
  OpenSpdBtn1->SetEnabled(true);
  OpenMp31->SetEnabled(true);
  ShowPlaySpdBtn1->SetEnabled(true);
  ShowPlay1->SetEnabled(true);
  for (TMenuItem* m : {FileInfo1, TagInfo1, CloseMp31, DecodetoFile1}) m->SetEnabled(false);
  CloseSpdBtn1->SetEnabled(false);
  DecSpdBtn1->SetEnabled(false);
  // Encode is enabled only when EncDllFound is set.
  EncSpdBtn1->SetEnabled(EncDllFound);
  PlyLstOn = false;
  NeedOpenDlg = true;
}

// After a list was read or added to: the commands of a list with entries.
static void ListEnableFilled(TMainForm1* F) {
  // An empty box leaves every command as it was.
  if (F->PlyLstItmLstBx1->Count() == 0) return;
  F->PlayLstOpenSpdBtn1->SetEnabled(false);
  F->OpenPlaylist1->SetEnabled(false);
  for (TSpeedButton* b :
       {F->PlyLstCloseSpdBtn1, F->PlyLstSaveSpdBtn1, F->PlyLstAddSpdBtn1, F->PlyLstDelSpdBtn1})
    b->SetEnabled(true);
  for (TMenuItem* m : {F->ClosePlaylist1, F->SavePlaylist1, F->AddSong1, F->DeleteSong1, F->PlayListPlay1})
    m->SetEnabled(true);
  F->PlyLstPlyBitBtn1->SetEnabled(true);
  // Next is enabled only when there are at least two entries.
  const bool more = F->PlyLstItmLstBx1->Count() > 1;
  F->PlyLstNxtBitBtn1->SetEnabled(more);
  F->PlayListNext1->SetEnabled(more);
}

void TMainForm1::PlayLstOpenSpdBtn1Click(TObject*) {
  // The dialog is switched to .m3u for this call. restore puts back the mp3 extension and filter
  // on every way out.
  OpenDlg1->SetDefaultExt("m3u");
  OpenDlg1->SetFileName("");
  OpenDlg1->SetFilter("Playlist ( *.m3u )|*.m3u");
  OpenDlg1->SetOptions({ofPathMustExist, ofFileMustExist});
  const auto restore = [this] {
    OpenDlg1->SetDefaultExt("mp3");
    OpenDlg1->SetFilter("MPEG Audio (*.mp3)|*.mp3");
  };
  if (!OpenDlg1->Execute()) return restore();
  const String name = OpenDlg1->FileName();
  if (UpperCase(ExtractFileExt(name)) != ".M3U") {
    ListError("Invalid File Type!!");
    return restore();
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    ListError("Can't Open File!");
    return restore();
  }
  // Reads the whole file as bytes, which ReadM3u then parses.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    ListError("Can't Read Playlist Data!");
    return restore();
  }
  const TM3uRead read = ReadM3u(bytes);
  // A relative line names a file in the list's own folder; the entry keeps its full path.
  const String listFolder = ExtractFilePath(ExpandFileName(name));
  bool answeredNo = false;
  for (const std::string& line : read.Lines) {
    // A line that starts with '/' is used as it stands. Any other line is joined to the list's
    // folder and expanded.
    MP3PlayerFileName = line.front() == '/' ? line : ExpandFileName(listFolder + line);
    // A file that fails the test asks whether to go on; No leaves the remaining lines unread.
    if (TestMP3Valid(true)) {
      PlayLstDat.emplace_back();
      MakeRecord(PlayLstDat.back());
    } else if (MessageDlg("Continue loading Playlist ?", mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
      answeredNo = true;
      break;
    }
  }
  // The entries read before a refused line stay, and are shown: a list never holds entries
  // the box does not show.
  if (read.Stop == TM3uStop::Invalid && !answeredNo) ListError("Invalid Playlist Data!!");
  // The new records were appended to any already in PlayLstDat, and all of them are shown.
  LoadLists();
  ListEnableFilled(this);
  restore();
}

void TMainForm1::PlyLstSaveSpdBtn1Click(TObject*) {
  // The dialog is set for .m3u for this call; restore gives it back its wav extension and filter.
  SaveDlg1->SetDefaultExt("m3u");
  SaveDlg1->SetFilter("Playlist ( *.m3u )|*.m3u");
  SaveDlg1->SetInitialDir(GetCurrentDir());
  const auto restore = [this] {
    SaveDlg1->SetDefaultExt("wav");
    SaveDlg1->SetFilter("Wave Audio (*.wav)|*.wav");
    SaveDlg1->SetInitialDir(GetCurrentDir());
  };
  if (!SaveDlg1->Execute()) return restore();
  SafeFileWriter out;
  // The file is begun before the path question, so a file that cannot be created is reported
  // without asking.
  if (!out.Begin(SaveDlg1->FileName())) {
    ListError("Can't Create File!");
    return restore();
  }
  const bool full = MessageDlg("Include Full Path In Playlist?", mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
  std::vector<std::string> lines;
  // Without full paths only file names are written. Reading them back resolves them against the
  // list's own folder, so such a list finds only tracks that sit beside it.
  for (const TPlayLstDat& r : PlayLstDat) lines.push_back(full ? r.Location : ExtractFileName(r.Location));
  const std::string bytes = WriteM3u(lines);
  if (!out.Write(bytes.data(), bytes.size()) || !out.Commit(bytes.size())) ListError("Can't Create File!");
  restore();
}

void TMainForm1::PlyLstAddSpdBtn1Click(TObject*) {
  if (PlayTheList) {
    ListError("Stop the Playlist Before Adding a Song!");
    return;
  }
  if (IsOpen) {
    StopBitBtn1Click(nullptr);
    CloseSpdBtn1Click(nullptr);
  }
  PlayLstOpenSpdBtn1->SetEnabled(false);
  OpenPlaylist1->SetEnabled(false);
  // Multi-select is on only for this dialog; afterwards the options go back to sizing alone.
  OpenDlg1->SetOptions({ofAllowMultiSelect, ofEnableSizing});
  if (OpenDlg1->Execute()) {
    // A file that fails the test ends the adding; it and the files after it get no entry.
    for (int k = 0; k < OpenDlg1->Files()->Count(); ++k) {
      MP3PlayerFileName = OpenDlg1->Files()->Get(k);
      if (!TestMP3Valid(true)) break;
      PlayLstDat.emplace_back();
      MakeRecord(PlayLstDat.back());
    }
  }
  OpenDlg1->SetOptions({ofEnableSizing});
  LoadLists();
  ListEnableFilled(this);
}

void TMainForm1::PlyLstDelSpdBtn1Click(TObject*) {
  if (PlayTheList) {
    ListError("Stop the Playlist Before Removing a Song!");
    return;
  }
  if (IsOpen) {
    StopBitBtn1Click(nullptr);
    CloseSpdBtn1Click(nullptr);
  }
  const int rec = SelectedRecord();
  // With fewer than two records, Delete empties the whole list whatever is selected. It then
  // leaves the same state as Close, but with "TITLE" in the combo.
  if (PlayLstDat.size() < 2) {
    PlayLstDat.clear();
    if (TitleLst) {
      TitleLst->Clear();
      ArtistLst->Clear();
      AlbumLst->Clear();
    }
    PlyLstSrtSelCmbBx1->Items()->Clear();
    PlyLstSrtSelCmbBx1->Items()->Add("TITLE");
    PlyLstSrtSelCmbBx1->SetItemIndex(0);
    PlyLstItmLstBx1->Items()->Clear();
    SetPlaylistTransport(false, false, false, false, false);
    for (TSpeedButton* b : {PlyLstCloseSpdBtn1, PlyLstSaveSpdBtn1, PlyLstDelSpdBtn1}) b->SetEnabled(false);
    for (TMenuItem* m : {ClosePlaylist1, SavePlaylist1, DeleteSong1}) m->SetEnabled(false);
    PlayLstOpenSpdBtn1->SetEnabled(true);
    OpenPlaylist1->SetEnabled(true);
    PlyLstAddSpdBtn1->SetEnabled(true);
    AddSong1->SetEnabled(true);
    return;
  }
  if (rec < 0) return;
  // Erasing shifts every later index down by one, so LoadLists must rebuild the keys; the old keys
  // would point at the wrong records.
  PlayLstDat.erase(PlayLstDat.begin() + rec);
  LoadLists();
  // With one entry left there is no next entry, so Next is disabled.
  if (PlayLstDat.size() < 2) {
    PlyLstNxtBitBtn1->SetEnabled(false);
    PlayListNext1->SetEnabled(false);
  }
}

void TMainForm1::PlyLstCloseSpdBtn1Click(TObject*) {
  if (IsOpen) {
    StopBitBtn1Click(nullptr);
    CloseSpdBtn1Click(nullptr);
  }
  // The lists are cleared but kept, so the area stays usable for a new Open or Add.
  if (TitleLst) {
    TitleLst->Clear();
    ArtistLst->Clear();
    AlbumLst->Clear();
  }
  PlyLstSrtSelCmbBx1->Items()->Clear();
  PlyLstItmLstBx1->Items()->Clear();
  PlayLstDat.clear();
  SetPlaylistTransport(false, false, false, false, false);
  for (TSpeedButton* b : {PlyLstCloseSpdBtn1, PlyLstSaveSpdBtn1, PlyLstDelSpdBtn1}) b->SetEnabled(false);
  for (TMenuItem* m : {ClosePlaylist1, SavePlaylist1, DeleteSong1}) m->SetEnabled(false);
  PlayLstOpenSpdBtn1->SetEnabled(true);
  OpenPlaylist1->SetEnabled(true);
  PlyLstAddSpdBtn1->SetEnabled(true);
  AddSong1->SetEnabled(true);
}
