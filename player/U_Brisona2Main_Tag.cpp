// The validity test with the ID3v1 tag, "File Info" and "Tag Info" with the tag writer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "FileReason.h"
#include "Id3v1.h"
#include "Mp3Check.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "U_Brisona2Main.h"
#include "U_FileInfo.h"
#include "U_TagInfo.h"

namespace {

template <std::size_t N>
void TagPut(TShortStr<N>& Dst, const String& S) {
  const std::size_t n = std::min(S.size(), N);
  Dst.Len = static_cast<std::uint8_t>(n);
  std::memcpy(Dst.Chars, S.data(), n);
}

template <std::size_t N>
String TagGet(const TShortStr<N>& S) {
  return String(S.Chars, std::min<std::size_t>(S.Len, N));
}

// A record date (days since 1899-12-30, local time) in the locale's short date and long time;
// the time is left out at midnight.
String TagDateText(double Days) {
  const auto secs = static_cast<std::time_t>(std::llround((Days - 25569.0) * 86400.0));
  std::tm tm{};
  gmtime_r(&secs, &tm);  // the value is local time already
  char date[64] = "";
  char time[64] = "";
  std::strftime(date, sizeof date, "%x", &tm);
  if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0) return date;
  std::strftime(time, sizeof time, "%X", &tm);
  return String(date) + " " + time;
}

String TagMpegText(std::uint8_t Layer, std::int32_t Version) {
  if (Layer == 0) return "UNKNOWN";
  static const char* const kVersions[4] = {"UNKNOWN", "Mpeg 1 ", "Mpeg 2 ", "Mpeg 2.5 "};
  const String v = Version >= 0 && Version <= 3 ? kVersions[Version] : "UNKNOWN";
  return v + "Layer " + IntToStr(static_cast<Integer>(Layer));
}

// The whole file into Bytes; false with the system's reason when it cannot be opened or a read
// fails (a failed read is never taken for the end of the file).
bool TagReadWholeFile(const String& Path, std::string& Bytes, String& Reason) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Reason = SysErrorMessage(errno);
    return false;
  }
  Bytes.clear();
  char buf[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Reason = SysErrorMessage(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    Bytes.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

}  // namespace

bool TMainForm1::TestMP3Valid(bool DoTag) {
  const TMp3Check c = CheckMp3File(MP3PlayerFileName, DoTag);
  if (!DoTag || pDecGfp == nullptr) return c.Valid;
  // A file the test could not read (a moved playlist entry) shows its own name, never the
  // tag the previous file left in the record.
  const TId3v1Fields f = c.TagRead ? c.Tag : UntaggedFields(MP3PlayerFileName);
  if (c.HasTag) pDecGfp->TagId = f.TagId;
  TagPut(pDecGfp->Title, f.Title);
  TagPut(pDecGfp->Artist, f.Artist);
  TagPut(pDecGfp->Album, f.Album);
  TagPut(pDecGfp->Year, f.Year);
  TagPut(pDecGfp->Comment, f.Comment);
  pDecGfp->Track = f.Track;
  pDecGfp->Genre = f.Genre;
  return c.Valid;
}

void TMainForm1::FileInfo1Click(TObject*) {
  if (!IsOpen || pDecGfp == nullptr) return;
  auto* dlg = new TFilePropDlg1(this);
  const TDecGfp& g = *pDecGfp;
  dlg->NmEdit1->SetText(MP3PlayerFileName);
  dlg->SzEdit1->SetText(UIntToStr(g.FileSize) + " bytes");
  dlg->DtEdit1->SetText(TagDateText(g.FileDate));
  String attr;
  if (g.FileAttr & 1) attr += " RO ";
  if (g.FileAttr & 2) attr += " H ";
  if (g.FileAttr & 4) attr += " S ";
  if (g.FileAttr & 0x20) attr += " A ";
  dlg->AttrEdit1->SetText(attr);
  dlg->MpEdit1->SetText(TagMpegText(g.Layer, g.MpegVersion));
  dlg->SrEdit1->SetText(IntToStr(static_cast<Integer>(g.SampleRate)) + " Hz");
  dlg->BrEdit1->SetText(IntToStr(static_cast<Integer>(g.BitRate)) + " kbs");
  static const char* const kModes[4] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
  dlg->MdEdit1->SetText(g.ChannelMode < 4 ? kModes[g.ChannelMode] : "");
  dlg->CwLbl1->SetCaption(g.CopyrightBit == 1 ? " IS Copyrighted" : "NOT Copyrighted");
  dlg->OrLbl1->SetCaption(g.OriginalBit == 1 ? " IS Original" : "NOT Original");
  dlg->EpLbl1->SetCaption(g.CrcProtected == 1 ? " IS CRC Error Protected" : "NOT CRC Error Protected");
  dlg->ShowModal();
  delete dlg;
}

void TMainForm1::TagInfo1Click(TObject*) {
  if (!IsOpen || pDecGfp == nullptr) return;
  auto* dlg = new TTagInfoDlg1(this);
  const TDecGfp& g = *pDecGfp;
  String header;
  header += static_cast<char>((g.TagId >> 16) & 0xFF);
  header += static_cast<char>((g.TagId >> 8) & 0xFF);
  header += static_cast<char>(g.TagId & 0xFF);
  if (header != "TAG") {
    dlg->HdrEdit1->SetText("NO TAG FOUND");
    dlg->HdrEdit2->SetText("NO TAG FOUND");
    for (TEdit* e : {dlg->TitleEdit1, dlg->ArtistEdit1, dlg->AlbumEdit1, dlg->CmntEdit1, dlg->TitleEdit2,
                     dlg->ArtistEdit2, dlg->AlbumEdit2, dlg->CmntEdit2})
      e->SetText("None");
    dlg->TrkEdit1->SetText("1");
    dlg->TrkUpDn2->SetPosition(1);
    dlg->YearEdit1->SetText("2006");
    dlg->YearUpDn1->SetPosition(2006);
    dlg->GnrEdit1->SetText("INVALID");
    dlg->GnrCmbBx2->SetItemIndex(1);
  } else {
    dlg->HdrEdit1->SetText(header);
    dlg->HdrEdit2->SetText(header);
    dlg->TitleEdit1->SetText(TagGet(g.Title));
    dlg->TitleEdit2->SetText(TagGet(g.Title));
    dlg->ArtistEdit1->SetText(TagGet(g.Artist));
    dlg->ArtistEdit2->SetText(TagGet(g.Artist));
    dlg->AlbumEdit1->SetText(TagGet(g.Album));
    dlg->AlbumEdit2->SetText(TagGet(g.Album));
    dlg->TrkEdit1->SetText(IntToStr(static_cast<Integer>(g.Track)));
    dlg->TrkUpDn2->SetPosition(g.Track);
    // A year that is not a number (the decoder may store one) shows as "0000" does.
    String year = TagGet(g.Year);
    if (year.empty() || year.find_first_not_of("0123456789") != String::npos) year = "0000";
    dlg->YearEdit1->SetText(year);
    dlg->YearUpDn1->SetPosition(StrToIntDef(year, 0));
    if (g.Genre < kGenreCount) {
      dlg->GnrCmbBx2->SetItemIndex(g.Genre);
      dlg->GnrEdit1->SetText(GenreName(g.Genre));
    } else {
      dlg->GnrEdit1->SetText("INVALID");
      dlg->GnrCmbBx2->SetItemIndex(1);
    }
    dlg->CmntEdit1->SetText(TagGet(g.Comment));
    dlg->CmntEdit2->SetText(dlg->CmntEdit1->Text());
  }
  dlg->IsPlaying = PlayActive();
  if (dlg->ShowModal() != mrYes) {
    delete dlg;
    return;
  }
  if (g.FileAttr & 1) {
    MessageDlg(WithFileAndReason("File is READ ONLY !!\n\rCan not Save Data !!", MP3PlayerFileName,
                                 WriteReason(MP3PlayerFileName)),
               mtError, {mbOK}, 0);
    delete dlg;
    return;
  }
  const auto block = BuildId3v1(dlg->TitleEdit2->Text(), dlg->ArtistEdit2->Text(), dlg->AlbumEdit2->Text(),
                                dlg->YearEdit2->Text(), dlg->CmntEdit2->Text(),
                                static_cast<std::uint8_t>(StrToIntDef(dlg->TrkEdit2->Text(), 0)),
                                static_cast<std::uint8_t>(std::max(dlg->GnrCmbBx2->ItemIndex(), 0)));
  delete dlg;
  // The tag goes over the file's own ID3v1 block when it ends in one, else after its audio,
  // as decided by the file itself (the record's tag id may be a previous file's). The file is
  // rewritten beside itself and renamed over, so a failure leaves it whole; it stays open in
  // the decoder until the new one is in place, so a failure also leaves the player as it was.
  std::string bytes;
  String readReason;
  const bool readOk = TagReadWholeFile(MP3PlayerFileName, bytes, readReason);
  SafeFileWriter out;
  if (!readOk || !out.Begin(MP3PlayerFileName)) {
    MessageDlg(
        WithFileAndReason("Can't Save Tag!", MP3PlayerFileName, readOk ? String(out.Error()) : readReason),
        mtError, {mbOK}, 0);
    return;
  }
  if (bytes.size() >= kId3v1Size &&
      Id3v1Present(reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size() - kId3v1Size))
    bytes.resize(bytes.size() - kId3v1Size);
  const bool ok = out.Write(bytes.data(), bytes.size()) && out.Write(block.data(), block.size()) &&
                  out.Commit(bytes.size() + block.size());
  if (!ok) {
    MessageDlg(WithFileAndReason("Can't Save Tag!", MP3PlayerFileName, out.Error()), mtError, {mbOK}, 0);
    return;
  }
  // The decoder still holds the file as it was: closed and opened again it reads the new tag.
  // The reopen takes the same file without the dialog; the next "Open Mp3 " asks again.
  CloseSpdBtn1Click(nullptr);
  const bool needDlg = NeedOpenDlg;
  NeedOpenDlg = false;
  OpenSpdBtn1Click(nullptr);
  NeedOpenDlg = needDlg;
}
