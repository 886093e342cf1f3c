/*
 * Builds the "Tag Info..." dialog as two panels of the same size stacked on the form: a read-only
 * view shown first, and an edit view that Edit swaps in. Save closes with mrYes only after the
 * year and the track pass the ID3v1 checks. Close and Cancel close with mrCancel. The owner reads
 * the edit view's fields and writes the tag.
 */
#include "U_TagInfo.h"

#include "Dialogs.h"
#include "Id3v1.h"

namespace {

// Places a label and an edit on row Row of Parent, with rows 27 pixels apart and both controls
// owned by Owner. A MaxLen of 0 leaves the edit's own length limit untouched.
TEdit* TagRow(TForm* Owner, TPanel* Parent, const char* Name, const char* Label, int Row, int MaxLen,
              bool ReadOnly, int Width = 250) {
  auto* l = new TLabel(Owner);
  l->SetParent(Parent);
  l->SetBounds(8, 11 + Row * 27, 70, 17);
  l->SetCaption(Label);
  auto* e = new TEdit(Owner);
  e->SetName(Name);
  e->SetParent(Parent);
  e->SetBounds(80, 8 + Row * 27, Width, 22);
  e->SetReadOnly(ReadOnly);
  if (MaxLen > 0) e->SetMaxLength(MaxLen);
  return e;
}

TButton* TagButton(TForm* Owner, TPanel* Parent, const char* Name, const char* Caption, int Left, int Top) {
  auto* b = new TButton(Owner);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  b->SetBounds(Left, Top, 75, 25);
  return b;
}

TPanel* TagPanel(TForm* Owner, const char* Name) {
  auto* p = new TPanel(Owner);
  p->SetName(Name);
  p->SetParent(Owner);
  p->SetCaption("");
  // Both panels cover the whole 346 by 262 client area, so only the visible one can be seen or
  // clicked.
  p->SetBounds(0, 0, 346, 262);
  return p;
}

}  // namespace

TTagInfoDlg1::TTagInfoDlg1(TComponent* AOwner) : TForm(AOwner) {
  SetName("TagInfoDlg1");
  SetCaption("Tag Info...");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(346);
  SetClientHeight(262);

  TagInfoPnl1 = TagPanel(this, "TagInfoPnl1");
  HdrEdit1 = TagRow(this, TagInfoPnl1, "HdrEdit1", "Header:", 0, 0, true);
  TitleEdit1 = TagRow(this, TagInfoPnl1, "TitleEdit1", "Title:", 1, 0, true);
  ArtistEdit1 = TagRow(this, TagInfoPnl1, "ArtistEdit1", "Artist:", 2, 0, true);
  AlbumEdit1 = TagRow(this, TagInfoPnl1, "AlbumEdit1", "Album:", 3, 0, true);
  TrkEdit1 = TagRow(this, TagInfoPnl1, "TrkEdit1", "Track:", 4, 0, true, 60);
  YearEdit1 = TagRow(this, TagInfoPnl1, "YearEdit1", "Year:", 5, 0, true, 60);
  GnrEdit1 = TagRow(this, TagInfoPnl1, "GnrEdit1", "Genre:", 6, 0, true);
  // 29 is the comment width BuildId3v1 writes, so neither view shows or takes more than the tag
  // keeps.
  CmntEdit1 = TagRow(this, TagInfoPnl1, "CmntEdit1", "Comment:", 7, 29, true);
  CloseBtn1 = TagButton(this, TagInfoPnl1, "CloseBtn1", "Close", 255, 230);
  CloseBtn1->SetModalResult(mrCancel);
  CloseBtn1->SetCancel(true);
  EditBtn1 = TagButton(this, TagInfoPnl1, "EditBtn1", "Edit", 172, 230);
  EditBtn1->OnClick = [this](TObject* s) { EditBtn1Click(s); };

  TagEditPnl1 = TagPanel(this, "TagEditPnl1");
  HdrEdit2 = TagRow(this, TagEditPnl1, "HdrEdit2", "Header:", 0, 0, true);
  // Title, artist and album are each held to the 30 characters their field has in the tag.
  TitleEdit2 = TagRow(this, TagEditPnl1, "TitleEdit2", "Title:", 1, 30, false);
  ArtistEdit2 = TagRow(this, TagEditPnl1, "ArtistEdit2", "Artist:", 2, 30, false);
  AlbumEdit2 = TagRow(this, TagEditPnl1, "AlbumEdit2", "Album:", 3, 30, false);
  TrkEdit2 = TagRow(this, TagEditPnl1, "TrkEdit2", "Track:", 4, 2, false, 44);
  TrkUpDn2 = new TUpDown(this);
  TrkUpDn2->SetName("TrkUpDn2");
  TrkUpDn2->SetParent(TagEditPnl1);
  // Row 4's edit has its top at 8 + 4 * 27 = 116 and its right edge at 80 + 44 = 124, so the
  // spinner sits just beside it. The year spinner below uses row 5's top of 143 in the same way.
  TrkUpDn2->SetBounds(124, 116, 16, 22);
  // The ranges 1 to 99 here and 1900 to 2100 below match Id3v1TrackValid and Id3v1YearValid, so a
  // value picked with a spinner passes Save's checks.
  TrkUpDn2->SetMin(1);
  TrkUpDn2->SetMax(99);
  TrkUpDn2->SetAssociate(TrkEdit2);
  YearEdit2 = TagRow(this, TagEditPnl1, "YearEdit2", "Year:", 5, 4, false, 44);
  YearUpDn1 = new TUpDown(this);
  YearUpDn1->SetName("YearUpDn1");
  YearUpDn1->SetParent(TagEditPnl1);
  YearUpDn1->SetBounds(124, 143, 16, 22);
  // Without thousands separators a year such as 2006 stays four plain digits, as Id3v1YearValid
  // needs.
  YearUpDn1->SetThousands(false);
  YearUpDn1->SetMin(1900);
  YearUpDn1->SetMax(2100);
  YearUpDn1->SetAssociate(YearEdit2);
  auto* gl = new TLabel(this);
  gl->SetParent(TagEditPnl1);
  gl->SetBounds(8, 173, 70, 17);
  gl->SetCaption("Genre:");
  GnrCmbBx2 = new TComboBox(this);
  GnrCmbBx2->SetName("GnrCmbBx2");
  GnrCmbBx2->SetParent(TagEditPnl1);
  GnrCmbBx2->SetBounds(80, 170, 250, 22);
  GnrCmbBx2->SetStyle(csDropDownList);
  // Items are added in genre-index order, so ItemIndex is the genre byte the owner reads and
  // writes.
  for (int i = 0; i < kGenreCount; ++i) GnrCmbBx2->Items()->Add(GenreName(i));
  CmntEdit2 = TagRow(this, TagEditPnl1, "CmntEdit2", "Comment:", 7, 29, false);
  SaveBtn1 = TagButton(this, TagEditPnl1, "SaveBtn1", "Save", 172, 230);
  SaveBtn1->OnClick = [this](TObject* s) { SaveBtn1Click(s); };
  CancelBtn1 = TagButton(this, TagEditPnl1, "CancelBtn1", "Cancel", 255, 230);
  CancelBtn1->SetModalResult(mrCancel);
  CancelBtn1->SetCancel(true);
  // The edit view starts hidden and disabled; EditBtn1Click is what brings it up.
  TagEditPnl1->SetVisible(false);
  TagEditPnl1->SetEnabled(false);
  DoCreate();
}

void TTagInfoDlg1::EditBtn1Click(TObject*) {
  // The owner sets IsPlaying before ShowModal, and editing is refused while the file plays.
  if (IsPlaying) {
    MessageDlg("Must Stop Playback Before Editing!", mtError, {mbOK}, 0);
    return;
  }
  TagInfoPnl1->SetEnabled(false);
  TagInfoPnl1->SetVisible(false);
  TagEditPnl1->SetVisible(true);
  TagEditPnl1->SetEnabled(true);
}

// A year the reader would not take back (letters, or outside the spinner's range) is refused
// here instead of being written and read as "0000"; an empty one is written blank. A track
// outside the field's and the spinner's 1 to 99 is refused instead of being written as 0.
void TTagInfoDlg1::SaveBtn1Click(TObject*) {
  // An empty year passes and is written as blanks. Any other text must be four digits from 1900 to
  // 2100.
  if (!YearEdit2->Text().empty() && !Id3v1YearValid(YearEdit2->Text())) {
    MessageDlg("Year must be a number from 1900 to 2100 !", mtError, {mbOK}, 0);
    return;
  }
  // An empty track fails here, because Id3v1TrackValid takes only one or two digits from 1 to 99.
  if (!Id3v1TrackValid(TrkEdit2->Text())) {
    MessageDlg("Track must be a number from 1 to 99 !", mtError, {mbOK}, 0);
    return;
  }
  // Setting the modal result ends ShowModal with mrYes, which the owner tests before writing.
  SetModalResult(mrYes);
}
