#pragma once

// The same picture on every screen. The forms have fixed pixel geometry and point sizes meant at
// a desktop's 96 dots per inch; platforms report anything from about 60 (Qt's VNC screen) to 130
// (a 7-inch panel under linuxfb or eglfs), and each has its own default widget style.

// Fixes the font resolution at 96 dots per inch and the widget style at Fusion, through Qt's own
// QT_FONT_DPI and QT_STYLE_OVERRIDE; a value the user set stays theirs, and a -style option
// still wins. Must run before the application object exists: Qt reads both once, at start.
void oxPrepareDisplay();
