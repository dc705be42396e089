// Program entry of the console: one window, no command-line options of its own.
#include "app/app_icon.h"
#include "app/fmain.h"
#include "platform/quit_signals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setWindowIcon(torvane::AppIcon());

    torvane::TFMain window;
    // A session ending or a plain `kill` closes the window the way its close box does, so
    // the settings are saved and the serial port is released; a failed save goes to standard
    // error then, not to a dialog.
    torvane::QuitSignals quitSignals;
    if (const QString error = quitSignals.Install(); !error.isEmpty())
        qWarning("torvane: %s", qPrintable(error));
    QObject::connect(&quitSignals, &torvane::QuitSignals::Received, &window,
                     &torvane::TFMain::CloseOnQuitRequest);
    window.show();
    application.exec();
    return 0;
}
