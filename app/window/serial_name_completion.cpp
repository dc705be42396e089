#include "app/serial_name_completion.h"

#include "links/serial_port_names.h"

#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStringListModel>

#include <chrono>

namespace torvane {
namespace {

constexpr std::chrono::milliseconds kListAge{2000};

} // namespace

SerialNameCompletion::SerialNameCompletion(QLineEdit& field) : QObject(&field), field_(field) {
    field_.installEventFilter(this);
}

bool SerialNameCompletion::eventFilter(QObject* watched, QEvent* event) {
    // The field has the first place in the tab order, so it gets the focus whenever the window
    // is activated; list the ports only when the operator goes to it.
    if (watched == &field_ && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
        Refresh();
    return QObject::eventFilter(watched, event);
}

void SerialNameCompletion::Refresh() {
    // Listing the ports walks the system's device tree; not again on every focus change.
    if (listed_.isValid() && !listed_.hasExpired(kListAge.count()))
        return;
    listed_.start();
    if (!completer_) {
        completer_ = new QCompleter(this);
        completer_->setModel(new QStringListModel(completer_));
        completer_->setCaseSensitivity(Qt::CaseInsensitive);
        field_.setCompleter(completer_);
    }
    static_cast<QStringListModel*>(completer_->model())->setStringList(AvailableSerialPortNames());
}

} // namespace torvane
