// The start-up reference: a bare QApplication with an empty QMainWindow of the console's size.
#include <QApplication>
#include <QMainWindow>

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
    window.show();
    return application.exec();
}
