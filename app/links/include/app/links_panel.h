// The links of the "Config" and "Debug" pages: opening and closing the serial port, listening
// on the UDP port, the raw text and channel/value sends, the two lamps, and what the operator
// is told when a link fails, closes by itself or comes back. It takes the widgets it drives and
// connects itself; the window's show step opens, shows the lamp and listens through it.
#pragma once

#include "links/link_result.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace torvane {

class ConsoleSession;
class Lamp;
class ReplayPanel;
struct UdpSender;

// What the status bar says when the console cannot listen on UDP `port`, with the reason the
// system gave (another program holding the port, a port that needs privileges).
QString UdpListenFailureText(int port, QAbstractSocket::SocketError error,
                             const QString& systemText);

class LinksPanel : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLineEdit& serialName;
        QPushButton& openSerial;
        QPushButton& closeSerial;
        QCheckBox& autoOpen;
        Lamp& serialLamp;
        QLineEdit& udpPort; // "UDP Listen Port"
        QLineEdit& udpIp;   // "UDP Send IP": the only sender whose datagrams are taken
        Lamp& udpLamp;
        QLineEdit& rawText;
        QPushButton& sendRaw;
        QLineEdit& channel;
        QLineEdit& value;
        QPushButton& udpSend;
        QPushButton& serialSend;
        QStatusBar& statusBar;
    };
    // "host:port" that sends go to.
    using TargetAddress = std::function<QString()>;

    // `session` and `shown` (not owned) must outlive this.
    LinksPanel(const Widgets& widgets, ConsoleSession& session, ReplayPanel& shown,
               TargetAddress target);

    // Each returns false when it met an error, which is then shown.
    bool OpenSerial();
    void CloseSerial();
    void SendRaw();
    // The channel/value fields as one frame, by UDP or over the serial port.
    void SendChannelValueUdp();
    void SendChannelValueSerial();
    void SendChannelValue(char channel, std::int32_t value);
    // Listens on the port of "UDP Listen Port"; false when the field is out of range, which is
    // reported, true otherwise (the lamp tells whether the bind succeeded).
    bool ListenUdp();
    // Enter in "UDP Listen Port": listens again and says how it went. Also the way back after
    // a network error closed the socket.
    void ListenAgain();
    // Enter in a send field sends the raw text.
    void SendFieldKey(int key);

    void ShowSerialState();
    void ShowUdpState();

signals:
    // Text the operator sent by hand (raw text, a channel/value frame); `wentOut` tells whether
    // any link took it. The owner of motion reads the set-points in it.
    void HandSent(const QByteArray& bytes, bool wentOut);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectWidgets();
    void ConnectSession();
    bool Report(const LinkResult& result);
    void NoteHandSent(std::string_view bytes, bool wentOut);
    void NoteIgnoredDatagram(const UdpSender& sender);

    Widgets ui_;
    ConsoleSession& session_;
    ReplayPanel& shown_;
    TargetAddress target_;
};

} // namespace torvane
