// Offers the serial ports found on the machine as completions of a device-name field, listed
// when the operator goes to the field, clicks into it or types in it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <functional>

class QCompleter;
class QLineEdit;

namespace torvane {

class SerialNameCompletion : public QObject {
    Q_OBJECT
public:
    // Watches `field` (not owned) for the operator's focus.
    explicit SerialNameCompletion(QLineEdit& field);

    // Where the names come from; the machine's serial ports unless replaced.
    void SetPortLister(std::function<QStringList()> lister);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();

    QLineEdit& field_;
    std::function<QStringList()> listPorts_;
    QCompleter* completer_ = nullptr;
    QElapsedTimer listed_;
};

} // namespace torvane
