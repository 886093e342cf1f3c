// The pop filters' parameter dialog: amplitude threshold, minimum and maximum width and the
// two band-violation counts, each a track bar mirrored in a read-only edit. The manual repair
// shows it too, with its own caption and without the note.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "Sliders.h"
#include "StdCtrls.h"

class TAutoPopDlg : public TForm {
 public:
  explicit TAutoPopDlg(TComponent* Owner);
  ~TAutoPopDlg() override;

  TPanel* APPnl1;
  TLabel* APAmpLbl1;
  TTrackBar* APAmpTrkBr1;
  TEdit* APAmpEdit1;
  TLabel* APMinLbl1;
  TTrackBar* APMinTrkBr1;
  TEdit* APMinEdit3;
  TLabel* APMaxLbl1;
  TTrackBar* APMaxTrkBr1;
  TEdit* APMaxEdit4;
  TLabel* ApViolLbl1;
  TTrackBar* ApViolTrkBr1;
  TEdit* APViolEdit1;
  TLabel* APBndFailViolLbl1;
  TTrackBar* APBndFailViolTrkBr1;
  TEdit* APBndFailViolEdit1;
  TLabel* NoteLbl1;
  TButton* OKBtn;
  TButton* CancelBtn;

  void APAmpTrkBr1Change(TObject* Sender);
  void APMinTrkBr1Change(TObject* Sender);
  void APMaxTrkBr1Change(TObject* Sender);
  void ApViolTrkBr1Change(TObject* Sender);
  void APBndFailViolTrkBr1Change(TObject* Sender);

 private:
  void BuildForm();
  TTrackBar* Row(int Index, const char* Prefix, const char* Caption, int Min, int Max, TLabel*& Lbl,
                 TEdit*& Edit, const char* EditName, int Scale = 1);
};
