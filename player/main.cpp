// Brisona2, the MP3 player: the platform's hooks by explicit calls, the title, the main window,
// the message loop. The program reads no arguments.
#include <cstdlib>

#include "Forms.h"
#include "U_Brisona2Main.h"

int main(int argc, char** argv) {
  // The xcb platform when a display is there and nothing else was chosen; the window layout
  // scales itself, so the toolkit's own scaling stays off.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  return VclMain(argc, argv, [] {
    Application->Initialize();
    Application->SetTitle("Brisona2");
    Application->CreateForm(MainForm1);
    Application->Run();
    return 0;
  });
}
