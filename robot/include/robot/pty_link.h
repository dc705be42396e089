// A pseudo-terminal that a serial terminal program (or the console, on Linux) opens as if
// it were the robot's serial port. The robot holds the master side.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

namespace torvane::robot {

class PtyLink : public QObject {
    Q_OBJECT

public:
    explicit PtyLink(QObject* parent = nullptr);
    ~PtyLink() override;
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // Opens the pseudo-terminal in raw mode (no echo, no line editing, bytes unchanged).
    // With a link path, also points a symbolic link there at the terminal, replacing an
    // older symbolic link but never any other file. Returns what went wrong, empty on
    // success.
    QString Open(const QString& linkPath);

    // The terminal's device path, e.g. /dev/pts/3.
    QString DevicePath() const { return devicePath_; }

    // Writes without waiting. Bytes that nobody has read for a while are thrown away first,
    // as a serial line with nobody listening loses them, so a program that opens the
    // terminal later sees current values rather than a backlog.
    void Send(const QByteArray& bytes);

signals:
    void BytesReceived(const QByteArray& bytes);

private:
    void ReadPending();
    void Close();

    int master_ = -1;
    // Held open so the master never sees a hang-up while no program has the terminal open.
    int slave_ = -1;
    QString devicePath_;
    QString linkPath_; // set only once the link is ours
    std::unique_ptr<QSocketNotifier> readNotifier_;
};

} // namespace torvane::robot
