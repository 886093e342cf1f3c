// TTagInfoDlg1, "Tag Info...": the ID3v1 tag of the open file in a read view, and an edit view
// whose "Save" closes the dialog with Yes once the year and the track are ones the tag can
// hold; the owner writes the tag.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Sliders.h"
#include "StdCtrls.h"

class TTagInfoDlg1 : public TForm {
 public:
  explicit TTagInfoDlg1(TComponent* AOwner);

  TPanel* TagInfoPnl1;
  TEdit *HdrEdit1, *TitleEdit1, *ArtistEdit1, *AlbumEdit1, *TrkEdit1, *YearEdit1, *GnrEdit1, *CmntEdit1;
  TButton *CloseBtn1, *EditBtn1;
  TPanel* TagEditPnl1;
  TEdit *HdrEdit2, *TitleEdit2, *ArtistEdit2, *AlbumEdit2, *TrkEdit2, *YearEdit2, *CmntEdit2;
  TUpDown *TrkUpDn2, *YearUpDn1;
  TComboBox* GnrCmbBx2;
  TButton *SaveBtn1, *CancelBtn1;

  bool IsPlaying = false;

  void EditBtn1Click(TObject* Sender);
  void SaveBtn1Click(TObject* Sender);
};
