#include "app/status_alert.h"

#include <QStatusBar>

namespace torvane {
namespace {

constexpr char kAlertProperty[] = "torvaneAlertText";

} // namespace

void ShowStatusAlert(QStatusBar& bar, const QString& text) {
    if (!bar.property(kAlertProperty).isValid()) {
        // Once per bar: any other message, or the alert's going away, takes the red off.
        QObject::connect(&bar, &QStatusBar::messageChanged, &bar, [&bar](const QString& now) {
            if (now != bar.property(kAlertProperty).toString())
                bar.setStyleSheet({});
        });
    }
    bar.setProperty(kAlertProperty, text);
    // The bar and its message field, which draws the message.
    bar.setStyleSheet(QStringLiteral("QStatusBar, QLabel#StatusMessage { color: red; }"));
    bar.showMessage(text);
}

} // namespace torvane
