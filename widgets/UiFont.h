#pragma once
// The interface font. The windows' fixed sizes were laid out for the 8-point Windows
// interface font (13-pixel lines at 96 dpi). Liberation Sans, metric-compatible with
// Arial, has that line height at 8 points and texts a little narrower, so they fit
// where the sizes expect them; Debian's default (DejaVu Sans) is a fifth wider.
#include <QString>

inline const QString UiFontFamily = QStringLiteral("Liberation Sans");
constexpr int UiFontPoints = 8;

// Makes it the application's font for every widget class; call after QApplication.
void setUiFont();
