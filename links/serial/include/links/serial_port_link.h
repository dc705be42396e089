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

    // Writes all bytes of `text`, waiting at most 30 s for the driver to take them;
    // bytes not taken by then are dropped. Errors are silent. Returns text.size().
    qint64 WriteText(std::string_view text);

    // The device OpenPort opens for a typed name: the Windows COM rule
    // (WindowsDeviceName) on Windows, the name as typed elsewhere.
    static QString SystemDeviceName(const QString& device);

signals:
    // Bytes received since the last Received, in arrival order; never empty.
    void Received(const QByteArray& bytes);

    // The port closed itself because the device failed or vanished (raised once).
    void Lost();

private:
    void ConfigureOpenedPort();
    void OnReadyRead();
    void OnPortError(QSerialPort::SerialPortError error);
    void CloseLostPort();

    QSerialPort port_;
    QString device_;
    bool lossPending_ = false;
    bool pushing_ = false; // inside Received
};

} // namespace torvane
