// A foxglove.websocket.v1 server (Foxglove, Lichtblick) on Qt WebSockets, for data that only
// goes out: it advertises the channels it is given, sends each client what it subscribed to,
// and takes nothing from a client but subscribing and unsubscribing. It declares no client
// publishing and refuses it, so nothing a client sends can reach the robot.
//
// A slow client never slows the console: each client has a queue of at most kQueueMessages;
// what is handed to its socket and not yet written is held to kInFlightBytes, and a message
// that finds the queue full pushes the oldest data message out. The drops are counted and the
// client is told by a status message once it reads again. At most kMaxClients are served; a
// client that sends something that is no message of the protocol, or one longer than
// kFoxgloveMaxClientMessageBytes, is closed. Nothing here waits.
#pragma once

#include "channels/foxglove_protocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QWebSocketServer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

class QWebSocket;

namespace torvane {

class FoxgloveServer : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kMaxClients = 8;
    static constexpr std::size_t kQueueMessages = 4096;
    static constexpr qint64 kInFlightBytes = 256 * 1024;
    // A client is told of its drops at most this often.
    static constexpr std::chrono::seconds kDropReportInterval{1};

    explicit FoxgloveServer(QString name, QObject* parent = nullptr);
    ~FoxgloveServer() override;
    FoxgloveServer(const FoxgloveServer&) = delete;
    FoxgloveServer& operator=(const FoxgloveServer&) = delete;

    // Listens, closing what listened before; port 0 lets the system pick. The error's text
    // when it cannot.
    std::optional<QString> Listen(const QHostAddress& address, quint16 port);
    // Closes every client and stops listening.
    void Close();
    bool Listening() const { return server_.isListening(); }
    quint16 Port() const { return server_.serverPort(); }

    // A channel advertised to every client from now on; its id.
    std::uint32_t AddChannel(FoxgloveChannel channel);
    // Unadvertised; subscriptions to it end.
    void RemoveChannel(std::uint32_t id);
    // Whether any client subscribed to it: a message nobody wants need not be made.
    bool Subscribed(std::uint32_t channelId) const;
    // One message on the channel, at `timeNanos` since 1970, to every client subscribed to it;
    // `received` is when its data came in (for the hand-off probe).
    void Publish(std::uint32_t channelId, std::uint64_t timeNanos, std::string_view payload,
                 Clock::time_point received);
    // The time of the data, to every client ("time" capability).
    void PublishTime(std::uint64_t timeNanos);

    int ClientCount() const { return static_cast<int>(clients_.size()); }
    struct Totals {
        std::uint64_t handedOff = 0;      // messages handed to a socket
        std::uint64_t dropped = 0;        // pushed out of a full queue
        std::uint64_t refusedClients = 0; // beyond kMaxClients, or without the subprotocol
        std::uint64_t closedClients = 0;  // for what they sent
    };
    const Totals& Counts() const { return totals_; }
    // Told, as each data message is handed to a socket, when its data came in.
    void SetHandOffProbe(std::function<void(Clock::time_point received)> probe);

signals:
    void ClientsChanged(int count);

private:
    struct Outgoing {
        QByteArray bytes;
        bool binary = true;
        bool data = true;             // a data message, which a full queue may drop
        Clock::time_point received{}; // when its data came in; none for the server's own
    };
    struct Client {
        QWebSocket* socket = nullptr;                         // deleted later when the client goes
        std::map<std::uint32_t, std::uint32_t> subscriptions; // id -> channel
        std::unordered_map<std::uint32_t, std::uint32_t> byChannel; // channel -> id, one each
        std::deque<Outgoing> queue;
        qint64 inFlight = 0;
        std::uint64_t dropped = 0;
        std::uint64_t droppedTold = 0;
        QElapsedTimer sinceDropReport;
        bool closing = false; // to be closed; takes and sends nothing more
    };

    void OnNewConnection();
    void OnText(Client& client, const QString& text);
    void OnBinary(Client& client, const QByteArray& bytes);
    void Subscribe(Client& client, const FoxgloveSubscribe& subscribe);
    void Unsubscribe(Client& client, const FoxgloveUnsubscribe& unsubscribe);
    void EndSubscription(Client& client, std::uint32_t id);
    void Enqueue(Client& client, Outgoing message);
    void SendText(Client& client, const std::string& text);
    void Status(Client& client, FoxgloveStatusLevel level, std::string_view message);
    void Disconnect(QWebSocket* socket, bool forWhatItSent, const QString& reason);
    Client* Find(QWebSocket* socket);
    void ScheduleFlush();
    void Flush();
    void FlushClient(Client& client);

    QString name_;
    QString sessionId_;
    QWebSocketServer server_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::map<std::uint32_t, FoxgloveChannel> channels_;
    std::unordered_map<std::uint32_t, int> subscribers_; // channel -> clients subscribed
    std::uint32_t nextChannelId_ = 1;
    bool flushScheduled_ = false;
    Totals totals_;
    std::function<void(Clock::time_point)> probe_;
};

} // namespace torvane
