// Small builders for the effect dialogs' own controls: panels, texts, read-only value edits
// and horizontal sliders with "Min" and "Max" at their ends.
#pragma once
#include "ExtCtrls.h"
#include "Sliders.h"
#include "StdCtrls.h"

TPanel* EffectPanel(TWinControl* Parent, const String& Name, int L, int T, int W, int H);
TStaticText* EffectText(TWinControl* Parent, const String& Name, const String& Caption, int L, int T, int W);
// A read-only value edit without tab stop, in the button face colour.
TEdit* EffectValueEdit(TWinControl* Parent, const String& Name, const String& Text, int MaxLen, int L, int T);
// A horizontal slider with its range, page, tick spacing and hint, and "Min"/"Max" texts
// under its ends.
TTrackBar* EffectSlider(TWinControl* Parent, const String& Name, int L, int T, int W, int Min, int Max,
                        int Page, int Freq, const String& Hint, int Thumb);
