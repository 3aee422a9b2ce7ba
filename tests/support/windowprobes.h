#pragma once

// What a person sees of the window's dial state, read from its widgets.

#include <QString>

class OxDummyDialDialog;
class QWidget;

namespace TonvikTest {
// The object name of the key the dial points at (it shows its lit picture as icon); empty when
// none does.
QString hoveredKey(const QWidget& window);
// The on-screen dial dialog among the top-level windows, or null.
OxDummyDialDialog* simulator();
}  // namespace TonvikTest
