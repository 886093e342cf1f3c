// The DirectSound layer's error box, shown through the class library's message dialog.
#include "Dialogs.h"
#include "U_DirectSound2.h"

void DSErrorBox(const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); }
