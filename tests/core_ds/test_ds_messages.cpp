// The recorder behind DSErrorBox for the widget-free layer tests.
#include "DSLayerTestUtil.h"

namespace {
std::mutex gDSTestBoxLock;
std::vector<String> gDSTestBoxes;
}  // namespace

void DSErrorBox(const String& Text) {
  std::lock_guard<std::mutex> g(gDSTestBoxLock);
  gDSTestBoxes.push_back(Text);
}

std::vector<String> DSTestBoxes() {
  std::lock_guard<std::mutex> g(gDSTestBoxLock);
  return gDSTestBoxes;
}

void DSTestClearBoxes() {
  std::lock_guard<std::mutex> g(gDSTestBoxLock);
  gDSTestBoxes.clear();
}
