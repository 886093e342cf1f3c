// Sets individual sample values in a window of up to 61 frames around the cursor, one or
// two channels at a time, with a trace of the window for each.
#pragma once
#include <array>

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "Sliders.h"
#include "StdCtrls.h"

// 61 values indexed -30..30 (0: the cursor frame).
class TModIndArray {
 public:
  Integer& operator[](int i) { return FV[static_cast<std::size_t>(i + 30)]; }
  Integer operator[](int i) const { return FV[static_cast<std::size_t>(i + 30)]; }

 private:
  std::array<Integer, 61> FV{};
};

class TModIndSmplDlg : public TForm {
 public:
  explicit TModIndSmplDlg(TComponent* Owner);

  TPanel* ModIndCh1ChPnl;
  TPaintBox* ModIndCh1PntBx;
  TPanel* ModIndCh2ChPnl;
  TPaintBox* ModIndCh2PntBx;
  TScrollBar* ModIndCh1ValScrlBr;
  TScrollBar* ModIndCh2ValScrlBr;
  TStaticText* ModIndCh1ChnST;
  TStaticText* ModIndCh2ChnST;
  TStaticText* Ch1MaxST;
  TStaticText* Ch1ZeroST;
  TStaticText* Ch1MinST;
  TStaticText* Ch2MaxST;
  TStaticText* Ch2ZeroST;
  TStaticText* Ch2MinST;
  TScrollBar* ModIndCursPosScrlBr;
  TStaticText* ModIndCPosST;
  TButton* ModIndDlgAplyBtn;
  TButton* ModIndDlgOKBtn;
  TButton* ModIndDlgCnclBtn;

  TModIndArray ModIndCh1SmplArray;
  TModIndArray ModIndCh2SmplArray;
  String ModIndCursPosStr;
  String ModIndCh1ChnValStr, ModIndCh2ChnValStr;
  String ModIndCh1InpStr, ModIndCh2InpStr;
  Integer ModIndBitSmpl = 16;
  Word ModIndNumChan = 1;
  Integer ModIndStart = 0;
  Integer ModIndStop = 0;

  void ModIndCursPosScrlBrChange(TObject* Sender);
  void ModIndCh1ValScrlBrChange(TObject* Sender);
  void ModIndCh2ValScrlBrChange(TObject* Sender);
  void ModIndDlgOKBtnClick(TObject* Sender);
  void ModIndDlgAplyBtnClick(TObject* Sender);
  void ModIndCh1PntBxPaint(TObject* Sender);
  void ModIndCh2PntBxPaint(TObject* Sender);
  // Shows the value at the current index in a channel's label, hint and bar.
  void ShowChannel(int Ch);

 private:
  void PaintTrace(TPaintBox* Box, const TModIndArray& Values);
  void StoreBars();
};
