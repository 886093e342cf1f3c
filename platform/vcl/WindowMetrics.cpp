// The desktop's window metrics as the registry key "\Control Panel\Desktop\WindowMetrics"
// holds them on Windows: sizes in twips (negative, 15 per pixel), read from the style.
#include <QApplication>
#include <QMenuBar>
#include <QStyle>
#include <string>

#include "Registry.h"

namespace {

// Pixels to the registry's string form: 20 pixels gives "-300", and 0 gives "0".
std::string MetricsTwips(int pixels) { return std::to_string(-15 * pixels); }

}  // namespace

// The callback appends this key's values, seven strings, and returns true; when the application
// has no style it adds none and returns false.
void VclRegisterWindowMetrics() {
  RegisterRegistryProvider(HKEY_CURRENT_USER, "\\Control Panel\\Desktop\\WindowMetrics",
                           [](std::vector<kvreg::RegValue>& values) {
                             QStyle* style = QApplication::style();
                             if (!style) return false;
                             const int caption = style->pixelMetric(QStyle::PM_TitleBarHeight);
                             // A menu bar made only for measuring: its size hint's height stands
                             // for the menu height, and it is destroyed when the callback returns.
                             QMenuBar probe;
                             const int menu = probe.sizeHint().height();
                             // The style's default frame width serves as the border width.
                             const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
                             const int scroll = style->pixelMetric(QStyle::PM_ScrollBarExtent);
                             values.push_back(kvreg::MakeStringValue("BorderWidth", MetricsTwips(border)));
                             values.push_back(kvreg::MakeStringValue("CaptionHeight", MetricsTwips(caption)));
                             // Each Width value repeats its Height: the caption, the menu and the
                             // scroll bar each give one size for both names.
                             values.push_back(kvreg::MakeStringValue("CaptionWidth", MetricsTwips(caption)));
                             values.push_back(kvreg::MakeStringValue("MenuHeight", MetricsTwips(menu)));
                             values.push_back(kvreg::MakeStringValue("MenuWidth", MetricsTwips(menu)));
                             values.push_back(kvreg::MakeStringValue("ScrollHeight", MetricsTwips(scroll)));
                             values.push_back(kvreg::MakeStringValue("ScrollWidth", MetricsTwips(scroll)));
                             return true;
                           });
}
