/*
 * Connects the link widgets to the session in both directions. Clicks and Enter run methods that
 * read the fields, call the session and report its result; the session's signals come back as lamp
 * colours and status bar messages. The lamps follow what the session says about its links, so no
 * second record of open or closed is kept here. Text sent by hand is also announced through
 * HandSent, before its result is reported. Ignored datagrams arrive by another way, from the
 * replay panel, and are counted in whichever session is being shown.
 */
#include "app/links_panel.h"

#include "app/error_dialog.h"
#include "app/error_texts.h"
#include "app/lamp.h"
#include "app/link_report.h"
#include "app/replay_panel.h"
#include "app/status_alert.h"
#include "channels/conversions.h"
#include "channels/messages.h"
#include "session/console_session.h"
#include "text/utf8.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <span>
#include <string>
#include <utility>

namespace torvane {
namespace {

// Used when the text of "UDP Listen Port" does not parse as a number.
constexpr std::int32_t kDefaultListenPort = 9632;
constexpr std::uint32_t kHighestPort = 65535;

} // namespace

LinksPanel::LinksPanel(const Widgets& widgets, ConsoleSession& session, ReplayPanel& shown,
                       TargetAddress target)
    : ui_(widgets), session_(session), shown_(shown), target_(std::move(target)) {
    ConnectWidgets();
    ConnectSession();
}

void LinksPanel::ConnectWidgets() {
    // Wraps a member function as a slot whose body runs inside RunGuarded. The parameter is
    // generic because the methods differ in return type; the bool of OpenSerial is dropped here,
    // as the method has already reported its error.
    const auto guarded = [this](auto action) {
        return [this, action] { RunGuarded([this, action] { (this->*action)(); }); };
    };
    connect(&ui_.openSerial, &QPushButton::clicked, this, guarded(&LinksPanel::OpenSerial));
    connect(&ui_.closeSerial, &QPushButton::clicked, this, guarded(&LinksPanel::CloseSerial));
    connect(&ui_.sendRaw, &QPushButton::clicked, this, guarded(&LinksPanel::SendRaw));
    connect(&ui_.udpSend, &QPushButton::clicked, this, guarded(&LinksPanel::SendChannelValueUdp));
    connect(&ui_.serialSend, &QPushButton::clicked, this,
            guarded(&LinksPanel::SendChannelValueSerial));
    connect(&ui_.udpPort, &QLineEdit::returnPressed, this, guarded(&LinksPanel::ListenAgain));
    // With "Auto" checked, a lost device is also reopened when it comes back.
    connect(&ui_.autoOpen, &QCheckBox::toggled, this,
            [this](bool on) { session_.SetSerialReconnect(on); });
    // Each edit of the address reaches the session at once, without waiting for Enter.
    connect(&ui_.udpIp, &QLineEdit::textChanged, this,
            [this](const QString& text) { session_.SetUdpTargetHost(text); });
    // Enter in any of these three fields sends the raw text, including in the channel and value
    // fields; a channel/value frame goes out only by its own buttons.
    for (QLineEdit* field : {&ui_.rawText, &ui_.channel, &ui_.value})
        field->installEventFilter(this);
    // A batch gives at most one message. The search runs from the end to find the latest ignored
    // chunk, and such a chunk must have its sender set, as the pointer is followed without a test.
    connect(&shown_, &ReplayPanel::ChunksShown, this,
            [this](std::span<const ReceivedChunkView> chunks) {
                // The status bar says the count and the last one.
                const auto last =
                    std::find_if(chunks.rbegin(), chunks.rend(),
                                 [](const ReceivedChunkView& chunk) { return chunk.ignored; });
                if (last != chunks.rend())
                    RunGuarded([&] { NoteIgnoredDatagram(*last->sender); });
            });
}

// A link that closes by itself must not leave its lamp green.
void LinksPanel::ConnectSession() {
    QStatusBar& bar = ui_.statusBar;
    connect(&session_, &ConsoleSession::SerialLost, this, [this, &bar](const QString& device) {
        ShowSerialState();
        bar.showMessage(tr("Serial device %1 was lost; the port is closed.").arg(device));
    });
    connect(&session_, &ConsoleSession::SerialWaiting, this, [&bar](const QString& device) {
        bar.showMessage(tr("Serial device %1 was lost; waiting for it to come back.").arg(device));
    });
    connect(&session_, &ConsoleSession::SerialReopened, this, [this, &bar](const QString& device) {
        ShowSerialState();
        bar.showMessage(tr("Serial device %1 is back; the port is open again.").arg(device));
    });
    connect(&session_, &ConsoleSession::UdpClosed, this, [this, &bar] {
        ui_.udpLamp.SetBrushColor(clRed);
        bar.showMessage(tr("The UDP socket closed after a network error; it listens "
                           "again by itself every second."));
    });
    connect(&session_, &ConsoleSession::UdpReopened, this, [this, &bar](quint16 port) {
        ShowUdpState();
        bar.showMessage(tr("Listening on UDP port %1 again.").arg(port));
    });
    connect(&session_, &ConsoleSession::SerialStalled, this, [&bar](const QString& device) {
        ShowStatusAlert(
            bar, tr("Serial device %1 takes no bytes; what is sent to it is dropped.").arg(device));
    });
}

bool LinksPanel::Report(const LinkResult& result) {
    return ReportLinkResult(ui_.statusBar, result);
}

void LinksPanel::ShowSerialState() {
    ui_.serialLamp.SetBrushColor(session_.SerialOpen() ? clGreen : clRed);
}

void LinksPanel::ShowUdpState() {
    ui_.udpLamp.SetBrushColor(session_.UdpListening() ? clGreen : clRed);
}

bool LinksPanel::OpenSerial() {
    // On failure the error has been shown by Report and the lamp keeps its colour.
    if (!Report(session_.OpenSerial(ui_.serialName.text())))
        return false;
    ShowSerialState();
    return true;
}

void LinksPanel::CloseSerial() {
    session_.CloseSerial();
    ShowSerialState();
}

void LinksPanel::SendRaw() {
    const std::string text = Utf8(ui_.rawText.text());
    // Read before the send, so that it tells whether the port was open when the text was handed
    // over.
    const bool serial = session_.SerialOpen();
    const LinkResult result = session_.SendRaw(text, target_());
    // The text counts as gone out if either link took it. With the serial port closed and 5 bytes
    // in a good result it is true; with empty text an open port alone does not make it true.
    NoteHandSent(text, (serial && !text.empty()) || (result.Ok() && result.bytes > 0));
    Report(result);
}

// Told before any report, which may show a dialog: a typed stop stops at once.
void LinksPanel::NoteHandSent(std::string_view bytes, bool wentOut) {
    // The byte array copies the text, so a receiver may keep it after the sender's string is gone.
    // The length is passed along, so a zero byte does not cut it short.
    emit HandSent(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), wentOut);
}

void LinksPanel::SendChannelValueUdp() {
    const std::string channel = Utf8(ui_.channel.text());
    // An empty channel field sends nothing and says nothing; front() below needs at least one
    // character. Just the first byte is used, so "AB" sends on channel A, and a value that does
    // not parse goes out as 0.
    if (channel.empty())
        return;
    SendChannelValue(channel.front(), ParseIntOr(Utf8(ui_.value.text()), 0));
}

// The same channel/value frame as Send UDP, over the serial port.
void LinksPanel::SendChannelValueSerial() {
    const std::string channel = Utf8(ui_.channel.text());
    if (channel.empty())
        return;
    const std::string frame =
        ChannelValueCommand(channel.front(), ParseIntOr(Utf8(ui_.value.text()), 0));
    const bool sent = session_.SendSerial(frame);
    NoteHandSent(frame, sent);
    // Said after HandSent, which is emitted with false when the port was closed.
    if (!sent)
        ui_.statusBar.showMessage(tr("The serial port is not open; nothing was sent."));
}

void LinksPanel::SendChannelValue(char channel, std::int32_t value) {
    const std::string frame = ChannelValueCommand(channel, value);
    const LinkResult result = session_.SendUdp(frame, target_());
    NoteHandSent(frame, result.Ok() && result.bytes > 0);
    Report(result);
}

QString UdpListenFailureText(int port, QAbstractSocket::SocketError error,
                             const QString& systemText) {
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return QObject::tr("Cannot listen on UDP: port %1 is used by another program (another "
                           "console?). Nothing is received by UDP; choose another \"UDP Listen "
                           "Port\" and press Enter.")
            .arg(port);
    case QAbstractSocket::SocketAccessError:
        return QObject::tr("Cannot listen on UDP: port %1 needs privileges this program does not "
                           "have. Choose a port above 1023 in \"UDP Listen Port\" and press Enter.")
            .arg(port);
    default:
        // The port is filled in first and the system's text last, so a percent sign followed by a
        // digit in that text is not taken for a place to fill.
        return QObject::tr("Cannot listen on UDP port %1: %2.").arg(port).arg(systemText);
    }
}

bool LinksPanel::ListenUdp() {
    const std::int32_t port = ParseIntOr(Utf8(ui_.udpPort.text()), kDefaultListenPort);
    // The cast turns a negative number into a huge one, so one comparison covers both ends: -1
    // becomes 4294967295 and is refused, as is 65536, while 0 and 65535 pass.
    if (static_cast<std::uint32_t>(port) > kHighestPort) {
        ShowStandardError(RangeCheckErrorText());
        return false;
    }
    session_.ListenUdp(static_cast<quint16>(port), QStringLiteral("0.0.0.0"));
    // The field is rewritten with the number in use, so text that did not parse is replaced by
    // 9632.
    ui_.udpPort.setText(QString::fromStdString(DecimalText(port)));
    ShowUdpState();
    if (!session_.UdpListening())
        ShowStatusAlert(ui_.statusBar, UdpListenFailureText(port, session_.UdpListenError(),
                                                            session_.UdpListenErrorText()));
    // True even when the bind failed, since the return value speaks only of the range. ListenAgain
    // therefore asks UdpListening() too before it says that it listens.
    return true;
}

// A port out of range leaves the socket there is as it is.
void LinksPanel::ListenAgain() {
    // A port that cannot be listened on is said with its reason by ListenUdp.
    if (ListenUdp() && session_.UdpListening())
        ui_.statusBar.showMessage(tr("Listening on UDP port %1.").arg(session_.UdpLocalPort()));
}

void LinksPanel::SendFieldKey(int key) {
    // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SendRaw();
}

bool LinksPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        RunGuarded([&] { SendFieldKey(key->key()); });
    }
    // The key is watched, not consumed: the base class returns false, so the field still handles
    // it.
    return QObject::eventFilter(watched, event);
}

void LinksPanel::NoteIgnoredDatagram(const UdpSender& sender) {
    // This is the running total of the session shown, not the number in this batch. It is an int
    // because the plural form %n takes one.
    const auto ignored = static_cast<int>(shown_.ShownSession().Counters(Link::Udp).ignored);
    ui_.statusBar.showMessage(
        tr("Ignored %n datagram(s) not sent by UDP Send IP %1; last from %2", nullptr, ignored)
            .arg(ui_.udpIp.text(), sender.address.toString()));
}

} // namespace torvane

#include "app/moc_links_panel.cpp"
