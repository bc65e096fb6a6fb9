#pragma once

namespace vek {

// The program's UI font: a Korean font first, with fallbacks, so that Korean text and the marks never
// show as boxes.
void installUiFont();

} // namespace vek
