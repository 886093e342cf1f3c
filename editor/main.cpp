// Kelvara2, the wave editor: the platform's hooks by explicit calls, the end on SIGTERM, the
// title, the main window, the message loop. The program reads no arguments.
#include <cstdlib>

#include "Aspi.h"
#include "DSound.h"
#include "Forms.h"
#include "LocalMachineKeys.h"
#include "LockedFolder.h"
#include "U_Main.h"

int main(int argc, char** argv) {
  // The xcb platform when a display is there and nothing else was chosen; the window
  // layout scales itself, so the toolkit's own scaling stays off.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  // A logout or a kill ends the editor at once: the mixer's work folders (copies of the user's
  // files) and the help's go first.
  RemoveLockedFoldersOnSigterm();
  return VclMain(argc, argv, [] {
    // Built-in modules the editor loads by name: "DSound.dll" and "WNASPI32.DLL".
    RegisterDirectSoundModule();
    RegisterAspiModule();
    RegisterLocalMachineKeys();
    Application->Initialize();
    Application->SetTitle("Kelvara2");
    Application->CreateForm(MainForm);
    Application->Run();
    return 0;
  });
}
