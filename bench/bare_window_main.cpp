// The start-up reference: a bare QApplication with an empty QMainWindow of the console's size.
// Built as labelled_window, the same window shows one line of text: what drawing any text
// costs (the font database and a font engine), which the empty window never pays.
#include <QApplication>
#include <QMainWindow>
#ifdef BARE_WINDOW_WITH_TEXT
#include <QLabel>
#endif

namespace {
// The console window's client area with its status bar.
constexpr int kWidth = 729;
constexpr int kHeight = 510;
} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(kWidth, kHeight);
#ifdef BARE_WINDOW_WITH_TEXT
    window.setCentralWidget(new QLabel(QStringLiteral("Battery voltage")));
#endif
    window.show();
    return application.exec();
}
