// Offers the serial ports found on the machine as completions of a device-name field, listed
// when the operator goes to the field.
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QCompleter;
class QLineEdit;

namespace torvane {

class SerialNameCompletion : public QObject {
    Q_OBJECT
public:
    // Watches `field` (not owned) for the operator's focus.
    explicit SerialNameCompletion(QLineEdit& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();

    QLineEdit& field_;
    QCompleter* completer_ = nullptr;
    QElapsedTimer listed_;
};

} // namespace torvane
