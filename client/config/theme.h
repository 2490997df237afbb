#pragma once

#include <QColor>

class QApplication;

// The application theme: a blue swatch on white.
namespace Theme {
inline constexpr QRgb primary = 0xFF0078FF;
inline constexpr QRgb swatch[10] = {0xFFE2F3FF, 0xFFBAE0FF, 0xFF8BCEFF, 0xFF53BAFF, 0xFF14AAFF,
                                    0xFF009AFF, 0xFF008BFF, 0xFF0078FF, 0xFF1564EC, 0xFF2242CD};
inline constexpr QRgb cancelGrey = 0xFF95A5AD;
inline constexpr QRgb textDark = 0xFF263238;
inline constexpr QRgb labelDark = 0xFF393E40;
inline constexpr QRgb toastBackground = 0xFF263238;

// Palette and style sheet for the whole application (light and dark mode alike).
void apply(QApplication& app);
// The style sheet alone, rebuilt when the scale changes (font sizes follow the window).
QString styleSheet();
}  // namespace Theme
