#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace vek {

// The Korean font families the overlay is drawn in, in the order it prefers them: one of them comes with
// the package (its dependency names the Debian packages that hold them).
QStringList koreanUiFamilies();

// The family to draw in, out of the families installed: the first of koreanUiFamilies() there, or an
// empty string when none is (the text then falls back to whatever the system has).
QString chooseUiFamily(const QStringList& installed);

// The program's UI font for the families installed: the chosen Korean family first, then the others and
// DejaVu Sans for the marks, so that Korean text and the marks never show as boxes.
QFont uiFont(const QStringList& installed);

// Makes uiFont() of the families this system has the application's font.
void installUiFont();

} // namespace vek
