#include "links/serial_port_link.h"

#include "links/serial_port_names.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QScopedValueRollback>

#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace torvane {

namespace {

using namespace std::chrono_literals;

// A write that the driver has not taken by then is cut short.
constexpr std::chrono::milliseconds kWriteLimit = 30s;

// Closing waits this long for written bytes to leave the driver: several times what a
// full 4 KiB driver queue needs at 115200 baud, and bounded if the hardware hangs.
constexpr std::chrono::milliseconds kDrainLimit = 2s;
constexpr std::chrono::milliseconds kDrainPollInterval = 5ms;

// The receive queue of 4096 bytes. Linux has no per-port driver setting for it (its
// n_tty line discipline buffer is a fixed 4 KiB already), so it maps to QSerialPort's
// read buffer: bytes not pushed yet are held up to this size, beyond which they wait
// in the kernel. Every push drains the buffer, so a stream is never throttled
// (measured: ~100 MB/s through a pseudo-terminal with or without the limit); a receiver
// that stays in a nested event loop cannot make the buffer grow without end.
constexpr qint64 kReceiveQueueBytes = 4096;

#ifdef Q_OS_UNIX
// QSerialPort opens a relative name under /dev/; the console opens names as typed, so
// a relative name is taken from the working directory like any other path.
QString QtPortName(const QString& device) {
    const bool explicitPath =
        device.startsWith(u'/') || device.startsWith(u"./") || device.startsWith(u"../");
    return explicitPath ? device : QStringLiteral("./") + device;
}

bool WaitWritable(int fd, const QDeadlineTimer& deadline) {
    pollfd request{fd, POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&request, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && (request.revents & POLLOUT) != 0;
    }
}
#else
QString QtPortName(const QString& device) {
    return device;
}
#endif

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
    if (!name.isEmpty()) {
        port_.setPortName(QtPortName(name));
        if (port_.open(QIODevice::ReadWrite)) {
            if (LockDevice()) {
                ConfigureOpenedPort();
                return {};
            }
            port_.close();
        }
    }
    return {LinkError::CannotOpenDevice, name.toStdString()};
}

// QSerialPort's lock file is keyed on the name it was given, and TIOCEXCL does not
// stop root, so a second open through another name (a symlink) would succeed. A
// lock on the device node itself refuses it, whatever the name or the user.
bool SerialPortLink::LockDevice() {
#ifdef Q_OS_UNIX
    return ::flock(port_.handle(), LOCK_EX | LOCK_NB) == 0;
#else
    return true; // Windows opens serial devices exclusively by itself.
#endif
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
    DrainOutput();
    port_.clear(QSerialPort::Input);
    port_.setRequestToSend(false);
    port_.setDataTerminalReady(false);
    port_.close();
}

void SerialPortLink::DrainOutput() {
#ifdef Q_OS_UNIX
    // tcdrain() could block for ever on hung hardware; watch the output queue instead.
    const QDeadlineTimer deadline(kDrainLimit);
    int queued = 0;
    while (::ioctl(port_.handle(), TIOCOUTQ, &queued) == 0 && queued > 0 && !deadline.hasExpired())
        std::this_thread::sleep_for(kDrainPollInterval);
#else
    port_.flush();
#endif
}

qint64 SerialPortLink::WriteText(std::string_view text) {
    if (Active() && !text.empty())
        WriteWithin(text);
    return static_cast<qint64>(text.size());
}

#ifdef Q_OS_UNIX
// Written straight to the descriptor: QSerialPort::waitForBytesWritten also reads and
// raises readyRead inside the call, and gives up early once its read buffer is full.
void SerialPortLink::WriteWithin(std::string_view text) {
    const int fd = port_.handle();
    const QDeadlineTimer deadline(kWriteLimit);
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written > 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return; // the device failed; the read side reports a vanished device
        if (!WaitWritable(fd, deadline))
            return; // out of time: the rest is dropped
    }
}
#else
void SerialPortLink::WriteWithin(std::string_view text) {
    port_.write(text.data(), static_cast<qint64>(text.size()));
    const QDeadlineTimer deadline(kWriteLimit);
    while (port_.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            break;
    }
    if (port_.bytesToWrite() > 0)
        port_.clear(QSerialPort::Output);
}
#endif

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
    port_.close();
    emit Lost();
}

} // namespace torvane
