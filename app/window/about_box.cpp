#include "app/about_box.h"

#include "version/version.h"

#include <QDir>
#include <QMessageBox>

namespace torvane {

QString AboutText() {
    return QStringLiteral("<h3>%1 %2</h3>"
                          "<p>%3.</p>"
                          "<p>%4<br>Licensed under the GNU General Public License, version 3 or "
                          "later (%5). This program comes with ABSOLUTELY NO WARRANTY.</p>"
                          "<p><a href=\"%6\">%6</a><br>Built with Qt %7.</p>"
                          "<p>Settings (config.ini, channels.ini) and recordings: %8</p>")
        .arg(QLatin1String(kProductName), QLatin1String(kVersion), QLatin1String(kDescription),
             QLatin1String(kCopyright), QLatin1String(kLicense), QLatin1String(kHomepage),
             QLatin1String(QT_VERSION_STR),
             // The working folder: where the files are read and written (on Windows the Start
             // menu's entry starts the console in the user's own folder).
             QDir::toNativeSeparators(QDir::currentPath()).toHtmlEscaped());
}

void ShowAbout(QWidget* parent) {
    QMessageBox::about(parent, QStringLiteral("About %1").arg(QLatin1String(kProductName)),
                       AboutText());
}

} // namespace torvane
