#include "links/serial_port_link.h"

#include "links/serial_open_errors.h"
#include "links/serial_port_names.h"
#include "platform/serial_device.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QScopedValueRollback>

#include <chrono>

namespace torvane {

namespace {

using namespace std::chrono_literals;

// Bytes waiting for a device that does not take them, at most: a third of a second at 115200
// baud. Past that the device counts as stalled and new text is dropped, so a stop written later
// is not held behind seconds of old text, and nothing grows without end.
constexpr qint64 kWriteQueueBytes = 4096;

// Closing waits this long for written bytes to leave the driver: enough for the stop
// set-points written just before (36 bytes take 3 ms at 115200 baud), and short enough that
// closing never holds the window.
constexpr std::chrono::milliseconds kDrainLimit = 10ms;

// The receive queue of 4096 bytes. Linux has no per-port driver setting for it (its
// n_tty line discipline buffer is a fixed 4 KiB already), so it maps to QSerialPort's
// read buffer: bytes not pushed yet are held up to this size, beyond which they wait
// in the kernel. Every push drains the buffer, so a stream is never throttled
// (measured: ~100 MB/s through a pseudo-terminal with or without the limit); a receiver
// that stays in a nested event loop cannot make the buffer grow without end.
constexpr qint64 kReceiveQueueBytes = 4096;

} // namespace

SerialPortLink::SerialPortLink(QObject* parent) : QObject(parent) {
    // QSerialPort applies these at open and fails the open only if the line cannot be
    // set at all; modem-line errors come later and stay silent.
    port_.setBaudRate(QSerialPort::Baud115200);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(kReceiveQueueBytes);

    connect(&port_, &QSerialPort::readyRead, this, &SerialPortLink::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialPortLink::OnPortError);
    connect(&port_, &QSerialPort::bytesWritten, this, [this] {
        if (stalled_ && port_.bytesToWrite() == 0)
            stalled_ = false;
    });
}

SerialPortLink::~SerialPortLink() {
    ClosePort();
}

void SerialPortLink::SetDevice(const QString& device) {
    device_ = device;
}

QString SerialPortLink::Device() const {
    return device_;
}

bool SerialPortLink::Active() const {
    return port_.isOpen();
}

QString SerialPortLink::SystemDeviceName(const QString& device) {
#ifdef Q_OS_WIN
    return WindowsDeviceName(device);
#else
    return device;
#endif
}

LinkResult SerialPortLink::OpenPort() {
    if (Active())
        return {};
    const QString name = SystemDeviceName(device_);
    LinkResult refused{LinkError::CannotOpenDevice, name.toStdString()};
    if (name.isEmpty())
        return refused;
    port_.setPortName(platform::SerialPortName(name));
    if (!port_.open(QIODevice::ReadWrite)) {
        refused.reason = SerialOpenFailureReason(port_.error(), port_.errorString());
        return refused;
    }
    if (!platform::LockSerialDevice(port_)) {
        port_.close();
        refused.reason = SerialOpenFailureReason(QSerialPort::ResourceError, {});
        return refused;
    }
    ConfigureOpenedPort();
    return {};
}

void SerialPortLink::ConfigureOpenedPort() {
    // Pseudo-terminals refuse modem lines; that must not fail the open.
    port_.setRequestToSend(true);
    port_.setDataTerminalReady(true);
    // QSerialPort keeps input that was waiting before the open; it is stale.
    port_.clear(QSerialPort::AllDirections);
    lossPending_ = false;
}

void SerialPortLink::ClosePort() {
    if (!Active())
        return;
    lossPending_ = false;
    stalled_ = false;
    if (port_.bytesToWrite() > 0)
        port_.waitForBytesWritten(static_cast<int>(kDrainLimit.count()));
    platform::DrainSerialOutput(port_, QDeadlineTimer(kDrainLimit));
    port_.clear(QSerialPort::Input);
    port_.setRequestToSend(false);
    port_.setDataTerminalReady(false);
    port_.close();
}

qint64 SerialPortLink::WriteText(std::string_view text) {
    if (!Active() || text.empty())
        return 0;
    const auto size = static_cast<qint64>(text.size());
    if (port_.bytesToWrite() + size > kWriteQueueBytes) {
        if (!stalled_) {
            stalled_ = true;
            emit WriteStalled();
        }
        return 0;
    }
    // What the driver takes now goes at once; the rest waits in Qt's queue, which hands it over
    // from the event loop as the device takes it. Text never overtakes text queued before it.
    std::size_t taken = 0;
    if (port_.bytesToWrite() == 0)
        taken = platform::WriteSerialNow(port_, text);
    if (taken < text.size())
        port_.write(text.data() + taken, size - static_cast<qint64>(taken));
    return size;
}

qint64 SerialPortLink::BytesWaiting() const {
    return Active() ? port_.bytesToWrite() : 0;
}

void SerialPortLink::OnReadyRead() {
    // A receiver that runs a nested event loop (a modal box) can bring a queued push in
    // here; the push under way follows up when the receiver returns, so bytes keep their order.
    if (pushing_)
        return;
    const QByteArray bytes = port_.readAll();
    if (bytes.isEmpty())
        return;
    {
        const QScopedValueRollback pushing(pushing_, true);
        emit Received(bytes);
    }
    // Qt announces no bytes that came while a receiver ran a nested event loop, and stops
    // reading the device once its buffer is full: those bytes would wait for later ones, or
    // for ever. They are pushed next.
    if (Active() && port_.bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &SerialPortLink::OnReadyRead, Qt::QueuedConnection);
}

// A read error on an open port means the device is gone. Qt keeps reporting it from
// its read notifier (tens of thousands of times a second for a pseudo-terminal whose
// other side closed) until the port is closed. The close is queued because this is
// called from inside QSerialPort's read handling.
void SerialPortLink::OnPortError(QSerialPort::SerialPortError error) {
    const bool deviceFailed =
        error == QSerialPort::ReadError || error == QSerialPort::ResourceError;
    if (!deviceFailed || !Active() || lossPending_)
        return;
    lossPending_ = true;
    QMetaObject::invokeMethod(this, &SerialPortLink::CloseLostPort, Qt::QueuedConnection);
}

void SerialPortLink::CloseLostPort() {
    if (!lossPending_)
        return; // closed on purpose in the meantime
    lossPending_ = false;
    stalled_ = false;
    port_.close();
    emit Lost();
}

} // namespace torvane

#include "links/moc_serial_port_link.cpp"
