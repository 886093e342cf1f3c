// Measures a shown form as a user sees it: every visible text against the room its control
// gives it (the control's own font, less the control's frame, indicator and margins), and
// every visible control against its siblings and its parent's client area; and, apart, the
// window's title against its width.
#pragma once
#include <string>
#include <utility>
#include <vector>

class TControl;
class TCustomForm;

// Two sibling controls the design puts one over the other (an indicator drawn inside a
// frame, a caption over a picture).
struct KvDesignedOverlap {
  const TControl* A;
  const TControl* B;
};

// One line per fault: the control's class, its text and bounds, and what is wrong. Empty when
// every text fits and nothing overlaps except the designed overlaps.
std::vector<std::string> KvLayoutFaults(TCustomForm* Form, const std::vector<KvDesignedOverlap>& Designed = {});

// What cuts the window's title short in the window manager's title bar: the window narrower
// than KvTitleBarNeed of its title. Empty when the whole title shows (or the window has no title
// bar).
std::string KvTitleFault(const TCustomForm* Form);
// The least window width at which openbox's default title bar shows Title whole, from figures
// measured under it (the title bar's font and what it draws beside the title), not from
// anything the forms compute.
int KvTitleBarNeed(const std::string& Title);

// Fails the running test once for every fault KvLayoutFaults finds, naming the window.
void KvExpectLayoutFits(TCustomForm* Form, const std::string& Window,
                        const std::vector<KvDesignedOverlap>& Designed = {});
