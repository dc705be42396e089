// The console's serial port: opens the robot's device at 115200 8N1 for this program
// alone, pushes received bytes as they arrive, and writes raw text.
#pragma once

#include "links/link_result.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <string>
#include <string_view>

namespace torvane {

// Runs on the GUI thread: no reader thread, received bytes are pushed from the event
// loop as soon as the port reports them. Knows no widgets and raises no exceptions: a
// failed open is a result, a device that goes away is the Lost signal.
class SerialPortLink : public QObject {
    Q_OBJECT

public:
    explicit SerialPortLink(QObject* parent = nullptr);
    ~SerialPortLink() override;

    // The name the next OpenPort opens; setting it while open changes nothing until
    // the port is closed and opened again.
    void SetDevice(const QString& device);
    QString Device() const;

    // True exactly while the port is open.
    bool Active() const;

    // Opens the device named by SystemDeviceName(Device()); does nothing while Active.
    // CannotOpenDevice, with that name as subject, when the device is missing, refused
    // or held by another program (or another link).
    LinkResult OpenPort();

    // Drains written bytes, discards unread input, lowers RTS and DTR and closes.
    // Does nothing when not Active; never throws.
    void ClosePort();

    // Queues `text` for the device and hands it over as the driver takes it, never waiting.
    // While the device takes no bytes and 4 KiB wait already, the text is dropped (0) and
    // WriteStalled raised, once until the queue empties. Errors are silent: a failed device is
    // reported by the read side. The bytes queued: text.size(), or 0.
    qint64 WriteText(std::string_view text);
    // Bytes written but not yet taken by the driver.
    qint64 BytesWaiting() const;

    // The device OpenPort opens for a typed name: the Windows COM rule
    // (WindowsDeviceName) on Windows, the name as typed elsewhere.
    static QString SystemDeviceName(const QString& device);

signals:
    // Bytes received since the last Received, in arrival order; never empty.
    void Received(const QByteArray& bytes);

    // The port closed itself because the device failed or vanished (raised once).
    void Lost();

    // The device has taken no bytes for long enough that written text is being dropped.
    void WriteStalled();

private:
    void ConfigureOpenedPort();
    void OnReadyRead();
    void OnPortError(QSerialPort::SerialPortError error);
    void CloseLostPort();

    QSerialPort port_;
    QString device_;
    bool lossPending_ = false;
    bool stalled_ = false;
    bool pushing_ = false; // inside Received
};

} // namespace torvane
