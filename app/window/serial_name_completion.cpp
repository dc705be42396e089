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

SerialNameCompletion::SerialNameCompletion(QLineEdit& field)
    : QObject(&field), field_(field), listPorts_(&AvailableSerialPortNames) {
    field_.installEventFilter(this);
}

void SerialNameCompletion::SetPortLister(std::function<QStringList()> lister) {
    listPorts_ =
        lister ? std::move(lister) : std::function<QStringList()>(&AvailableSerialPortNames);
    listed_.invalidate();
}

bool SerialNameCompletion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &field_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // The field has the first place in the tab order, so it gets the focus whenever the
        // window is activated; that alone lists nothing.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            Refresh();
        break;
    // Already focused at start-up: the list comes when the operator clicks or types. A key
    // is seen before the field takes it, so the first character typed is completed.
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        Refresh();
        break;
    default:
        break;
    }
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
    static_cast<QStringListModel*>(completer_->model())->setStringList(listPorts_());
}

} // namespace torvane

#include "app/moc_serial_name_completion.cpp"
