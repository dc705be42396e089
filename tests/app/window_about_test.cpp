// The About box: opened from the "Config" page, it names the version, the copyright and the
// licence, and closes back to the window.
#include "window_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace torvane::testing {
namespace window_about_test {

using AboutTest = WindowTest;

TEST_F(AboutTest, AboutButtonShowsVersionCopyrightAndLicence) {
    Build();
    window->show();
    QString shown;
    QString title;
    // The box runs its own event loop; it is read and closed from inside that loop.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            title = box->windowTitle();
            closer.stop();
            box->accept();
        }
    });
    closer.start();
    Ui().BAbout->click();

    EXPECT_EQ(title, QStringLiteral("About Torvane"));
    for (const char* part : {"Torvane " TORVANE_PROJECT_VERSION, "Copyright (C) 2026",
                             "The Torvane developers", "GPL-3.0-or-later"})
        EXPECT_TRUE(shown.contains(QLatin1String(part))) << part << " in " << shown.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace window_about_test
} // namespace torvane::testing
