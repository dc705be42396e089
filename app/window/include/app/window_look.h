// The console window's look as designed: its first place on the screen, the font, the status
// bar's height, captions sized to the font in use, the controls anchored to grow with it, and
// the program's icon.
#pragma once

#include <QWidget>

class QMainWindow;

namespace Ui {
class TFMain;
}

namespace torvane {

// The font, before the controls are made: each takes it as it is made, rather than laying out
// its text in another font first and again when the window's font changes.
void ApplyDesignFont(QWidget& window);
// The rest, once the controls exist; the icon once the window is first drawn.
void ApplyDesignLook(QMainWindow& window, Ui::TFMain& controls);

// A page of the window's tab widget. uic makes the pages without a parent and puts them in the
// tab widget only once their controls are made: a page with the window's font from the start
// spares those controls a layout in the application's font (and that font's loading) first.
class DesignPage : public QWidget {
public:
    explicit DesignPage(QWidget* parent = nullptr);
};

} // namespace torvane
