/*
 * Serves channel data to WebSocket viewers from the Qt event loop. Whatever goes to a client
 * enters its queue through Enqueue, which schedules one flush shared by all clients; the flush
 * hands messages to the sockets until the bytes in flight reach the limit, and the socket's
 * bytesWritten signal lowers that count and starts the next flush. Drop reports alone skip the
 * queue. Subscriptions are kept in two maps per client and one count per channel, which must
 * change together. Disconnect is the one place that removes a client, so it must not run inside a
 * loop over the clients.
 */
#include "links/foxglove_server.h"

#include <QDateTime>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

namespace torvane {
namespace {

// A closing client that does not answer the close is cut off after this long.
constexpr int kCloseGraceMs = 2000;

// What a message costs on the wire from a server: its bytes and the frame's header (a server's
// frames are not masked).
qint64 WireBytes(const QByteArray& bytes) {
    // 125 bytes cost 127 on the wire, 126 cost 130 and 65536 cost 65546, as the header's length
    // field grows with the payload.
    const qint64 size = bytes.size();
    return size + (size < 126 ? 2 : size < 65536 ? 4 : 10);
}

// Copies the text, so the result outlives the string it was made from.
QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string IdText(std::uint32_t id) {
    return std::to_string(id);
}

} // namespace

// The session id is taken once here, so every client of this object is told the same one. The
// server can be built from name_ because the header declares name_ before server_.
FoxgloveServer::FoxgloveServer(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)),
      sessionId_(QString::number(QDateTime::currentMSecsSinceEpoch())),
      server_(name_, QWebSocketServer::NonSecureMode) {
    server_.setSupportedSubprotocols(
        {QString::fromLatin1(kFoxgloveSubprotocol.data(), kFoxgloveSubprotocol.size())});
    connect(&server_, &QWebSocketServer::newConnection, this, &FoxgloveServer::OnNewConnection);
}

// The sockets have no parent and delete themselves, so a close under way can still finish after
// the server is gone.
FoxgloveServer::~FoxgloveServer() {
    Close();
}

// Clients of the earlier address are closed even when the new listen then fails. Channels stay,
// and are advertised to whoever connects next.
std::optional<QString> FoxgloveServer::Listen(const QHostAddress& address, quint16 port) {
    Close();
    if (!server_.listen(address, port))
        return server_.errorString();
    return std::nullopt;
}

void FoxgloveServer::Close() {
    // Disconnect erases the client it is given, which is what ends this loop.
    while (!clients_.empty())
        Disconnect(clients_.back()->socket, false, QStringLiteral("the console stopped serving"));
    server_.close();
}

// Any id the caller set is overwritten. Ids count up from 1 and a removed channel's id is not
// handed out again, so a late request for it cannot reach a newer channel.
std::uint32_t FoxgloveServer::AddChannel(FoxgloveChannel channel) {
    channel.id = nextChannelId_++;
    const std::uint32_t id = channel.id;
    const FoxgloveChannel& kept = channels_.emplace(id, std::move(channel)).first->second;
    const std::string advertise = FoxgloveAdvertise({&kept, 1});
    // SendText only queues and never changes clients_, so looping here holds even when a client
    // turns out to be too slow.
    for (const auto& client : clients_)
        SendText(*client, advertise);
    return id;
}

void FoxgloveServer::RemoveChannel(std::uint32_t id) {
    if (channels_.erase(id) == 0)
        return;
    // The channel is already out of channels_, so a subscribe that comes later is answered with a
    // warning. Data queued earlier still goes out, ahead of this notice.
    const std::string unadvertise = FoxgloveUnadvertise({&id, 1});
    for (const auto& client : clients_) {
        if (const auto found = client->byChannel.find(id); found != client->byChannel.end())
            EndSubscription(*client, found->second);
        SendText(*client, unadvertise);
    }
    // Must follow the loop: EndSubscription lowers the count with operator[], which would
    // otherwise create the entry anew at -1.
    subscribers_.erase(id);
}

// The entry stays at 0 after the last subscriber leaves, so finding it is not enough.
bool FoxgloveServer::Subscribed(std::uint32_t channelId) const {
    const auto found = subscribers_.find(channelId);
    return found != subscribers_.end() && found->second > 0;
}

void FoxgloveServer::Publish(std::uint32_t channelId, std::uint64_t timeNanos,
                             std::string_view payload, Clock::time_point received) {
    if (!Subscribed(channelId))
        return;
    for (const auto& client : clients_) {
        const auto found = client->byChannel.find(channelId);
        if (found == client->byChannel.end())
            continue;
        // The header carries the client's own subscription id, so the bytes are built separately
        // for each client.
        const auto header = FoxgloveMessageDataHeader(found->second, timeNanos);
        QByteArray bytes;
        bytes.reserve(static_cast<qsizetype>(header.size() + payload.size()));
        bytes.append(header.data(), static_cast<qsizetype>(header.size()));
        bytes.append(payload.data(), static_cast<qsizetype>(payload.size()));
        Enqueue(*client, Outgoing{std::move(bytes), true, true, received});
    }
}

// Goes to clients without subscriptions too. It counts as data, so a full queue may drop it, but
// its empty receive time keeps it from the hand-off probe.
void FoxgloveServer::PublishTime(std::uint64_t timeNanos) {
    const auto message = FoxgloveTime(timeNanos);
    for (const auto& client : clients_)
        Enqueue(*client,
                Outgoing{QByteArray(message.data(), static_cast<qsizetype>(message.size())), true,
                         true, Clock::time_point{}});
}

void FoxgloveServer::SetHandOffProbe(std::function<void(Clock::time_point)> probe) {
    probe_ = std::move(probe);
}

void FoxgloveServer::OnNewConnection() {
    while (QWebSocket* socket = server_.nextPendingConnection()) {
        // The server would otherwise own the socket and delete it with itself. From here the
        // disconnected signal frees it, through a connection from the socket to itself that
        // Disconnect does not cut.
        socket->setParent(nullptr);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->subprotocol() !=
            QLatin1String(kFoxgloveSubprotocol.data(),
                          static_cast<qsizetype>(kFoxgloveSubprotocol.size()))) {
            ++totals_.refusedClients;
            socket->close(QWebSocketProtocol::CloseCodeProtocolError,
                          QStringLiteral("the subprotocol foxglove.websocket.v1 is required"));
            // The socket is the timer's context, so nothing fires if it is deleted first.
            QTimer::singleShot(kCloseGraceMs, socket, &QWebSocket::abort);
            continue;
        }
        if (ClientCount() >= kMaxClients) {
            ++totals_.refusedClients;
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("too many clients: at most %1").arg(kMaxClients));
            QTimer::singleShot(kCloseGraceMs, socket, &QWebSocket::abort);
            continue;
        }
        // A longer message makes QWebSocket close the connection itself. The client then leaves
        // through the disconnected signal, so closedClients does not count it.
        socket->setMaxAllowedIncomingMessageSize(kFoxgloveMaxClientMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kFoxgloveMaxClientMessageBytes);
        clients_.push_back(std::make_unique<Client>());
        clients_.back()->socket = socket;
        // The handlers capture the socket and look the client up each time, as Disconnect may have
        // destroyed the Client by then.
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) {
                    if (Client* client = Find(socket); client && !client->closing)
                        OnText(*client, text);
                });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, socket](const QByteArray& bytes) {
                    if (Client* client = Find(socket); client && !client->closing)
                        OnBinary(*client, bytes);
                });
        connect(socket, &QWebSocket::bytesWritten, this, [this, socket](qint64 written) {
            if (Client* client = Find(socket)) {
                // Held at zero, since a report of more bytes than were counted would otherwise let
                // later sends pass the limit.
                client->inFlight = std::max<qint64>(0, client->inFlight - written);
                if (!client->queue.empty())
                    ScheduleFlush();
            }
        });
        connect(socket, &QWebSocket::disconnected, this,
                [this, socket] { Disconnect(socket, false, {}); });
        Client& added = *clients_.back();
        // Queued before the channels, so the client learns about the server first. The channels
        // follow in one message.
        SendText(added, FoxgloveServerInfo(name_.toStdString(), sessionId_.toStdString()));
        std::vector<FoxgloveChannel> all;
        for (const auto& [id, channel] : channels_)
            all.push_back(channel);
        if (!all.empty())
            SendText(added, FoxgloveAdvertise(all));
        emit ClientsChanged(ClientCount());
    }
}

void FoxgloveServer::OnText(Client& client, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const FoxgloveClientMessage message =
        ReadFoxgloveClientMessage({utf8.constData(), static_cast<std::size_t>(utf8.size())});
    if (const auto* malformed = std::get_if<FoxgloveMalformed>(&message)) {
        // Destroys the client, so nothing after this call may use the reference.
        Disconnect(client.socket, true,
                   QStringLiteral("not a message of foxglove.websocket.v1: %1")
                       .arg(QString::fromStdString(malformed->why)));
    } else if (const auto* subscribe = std::get_if<FoxgloveSubscribe>(&message)) {
        Subscribe(client, *subscribe);
    } else if (const auto* unsubscribe = std::get_if<FoxgloveUnsubscribe>(&message)) {
        Unsubscribe(client, *unsubscribe);
    } else if (const auto* unsupported = std::get_if<FoxgloveUnsupported>(&message)) {
        if (unsupported->op == "advertise" || unsupported->op == "unadvertise")
            Status(client, FoxgloveStatusLevel::Error,
                   "Publishing is refused: this console takes no data from its viewers, and "
                   "nothing sent here reaches the robot.");
        else
            Status(client, FoxgloveStatusLevel::Error,
                   "The operation \"" + unsupported->op + "\" is not offered by this server.");
    }
}

// An empty message is treated like an unknown opcode and closes the client, while a known but
// refused one is only answered.
void FoxgloveServer::OnBinary(Client& client, const QByteArray& bytes) {
    // 0x01 is a client's message data, 0x02 a service call: both need capabilities this server
    // does not declare.
    if (!bytes.isEmpty() && (bytes.front() == 0x01 || bytes.front() == 0x02)) {
        Status(client, FoxgloveStatusLevel::Error,
               "Publishing is refused: this console takes no data from its viewers, and nothing "
               "sent here reaches the robot.");
        return;
    }
    Disconnect(client.socket, true,
               QStringLiteral("not a message of foxglove.websocket.v1: an unknown binary opcode"));
}

// Each entry is judged alone, so a refused one does not stop the rest. If a client holds
// subscription 5 on channel 1, then 5 on channel 2 is refused for its id, 6 on channel 1 for its
// channel, and 6 on channel 2 is accepted if that channel exists.
void FoxgloveServer::Subscribe(Client& client, const FoxgloveSubscribe& subscribe) {
    for (const FoxgloveSubscription& wanted : subscribe.subscriptions) {
        if (client.subscriptions.count(wanted.id) != 0) {
            Status(client, FoxgloveStatusLevel::Warning,
                   "Subscription " + IdText(wanted.id) + " is already in use.");
        } else if (channels_.count(wanted.channelId) == 0) {
            Status(client, FoxgloveStatusLevel::Warning,
                   "There is no channel " + IdText(wanted.channelId) + ".");
        } else if (client.byChannel.count(wanted.channelId) != 0) {
            // One subscription a channel: a client cannot multiply what a frame costs.
            Status(client, FoxgloveStatusLevel::Warning,
                   "Channel " + IdText(wanted.channelId) + " is already subscribed.");
        } else {
            client.subscriptions.emplace(wanted.id, wanted.channelId);
            client.byChannel.emplace(wanted.channelId, wanted.id);
            ++subscribers_[wanted.channelId];
        }
    }
}

// An id listed twice ends the subscription once and gets a warning the second time.
void FoxgloveServer::Unsubscribe(Client& client, const FoxgloveUnsubscribe& unsubscribe) {
    for (const std::uint32_t id : unsubscribe.subscriptionIds)
        if (client.subscriptions.count(id) == 0)
            Status(client, FoxgloveStatusLevel::Warning,
                   "There is no subscription " + IdText(id) + ".");
        else
            EndSubscription(client, id);
}

// The id is taken by value because RemoveChannel passes it out of the byChannel entry erased here.
// The subscriptions entry goes last, as the other two steps read the channel from it.
void FoxgloveServer::EndSubscription(Client& client, std::uint32_t id) {
    const auto found = client.subscriptions.find(id);
    if (found == client.subscriptions.end())
        return;
    client.byChannel.erase(found->second);
    --subscribers_[found->second];
    client.subscriptions.erase(found);
}

void FoxgloveServer::Enqueue(Client& client, Outgoing message) {
    if (client.closing)
        return;
    if (client.queue.size() >= kQueueMessages) {
        // Searches from the front, past text messages that must arrive. With ten texts ahead of
        // the data, the eleventh message goes, and the queue stays at its limit once the new one
        // is added.
        const auto oldest = std::find_if(client.queue.begin(), client.queue.end(),
                                         [](const Outgoing& queued) { return queued.data; });
        if (oldest == client.queue.end()) {
            // Only messages that may not be dropped, and the client reads none of them. It is
            // closed once the caller is done with it: callers go on with their loops over the
            // clients and their subscriptions.
            client.closing = true;
            client.queue.clear();
            QMetaObject::invokeMethod(
                this,
                [this, socket = client.socket] {
                    // If the client has gone in the meantime, Disconnect does not find the socket
                    // and returns without touching it.
                    Disconnect(socket, true, QStringLiteral("the client does not read"));
                },
                Qt::QueuedConnection);
            return;
        }
        client.queue.erase(oldest);
        ++client.dropped;
        ++totals_.dropped;
    }
    client.queue.push_back(std::move(message));
    ScheduleFlush();
}

// Marked as not data, so a full queue never drops it. Too many unread ones get the client closed
// instead.
void FoxgloveServer::SendText(Client& client, const std::string& text) {
    Enqueue(client, Outgoing{Bytes(text), false, false, Clock::time_point{}});
}

void FoxgloveServer::Status(Client& client, FoxgloveStatusLevel level, std::string_view message) {
    SendText(client, FoxgloveStatus(level, message));
}

// A second call for the same socket does nothing.
void FoxgloveServer::Disconnect(QWebSocket* socket, bool forWhatItSent, const QString& reason) {
    const auto found = std::find_if(clients_.begin(), clients_.end(), [socket](const auto& client) {
        return client->socket == socket;
    });
    if (found == clients_.end())
        return;
    // Without this, Subscribed would stay true for channels that nobody reads any more.
    for (const auto& [id, channel] : (*found)->subscriptions)
        --subscribers_[channel];
    clients_.erase(found);
    // Cuts the signals to this server before closing, so the close does not call back into it.
    socket->disconnect(this);
    if (forWhatItSent)
        ++totals_.closedClients;
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        socket->close(forWhatItSent ? QWebSocketProtocol::CloseCodeProtocolError
                                    : QWebSocketProtocol::CloseCodeGoingAway,
                      reason);
        QTimer::singleShot(kCloseGraceMs, socket, &QWebSocket::abort);
    }
    emit ClientsChanged(ClientCount());
}

// Null once the client has been disconnected, which callers must check.
FoxgloveServer::Client* FoxgloveServer::Find(QWebSocket* socket) {
    for (const auto& client : clients_)
        if (client->socket == socket)
            return client.get();
    return nullptr;
}

void FoxgloveServer::ScheduleFlush() {
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    QTimer::singleShot(0, this, &FoxgloveServer::Flush);
}

void FoxgloveServer::Flush() {
    // Cleared first, so a message queued during the flush can schedule another one.
    flushScheduled_ = false;
    for (const auto& client : clients_)
        FlushClient(*client);
}

void FoxgloveServer::FlushClient(Client& client) {
    QWebSocket& socket = *client.socket;
    const auto hand = [&](const QByteArray& bytes, bool binary) {
        // Counted before the send, so a bytesWritten signal during it finds these bytes in the
        // count.
        client.inFlight += WireBytes(bytes);
        if (binary)
            socket.sendBinaryMessage(bytes);
        else
            socket.sendTextMessage(QString::fromUtf8(bytes));
    };
    // Waits for room in flight, and for the interval since the last report; the timer is invalid
    // until the first one. With 50 dropped and 20 already told, the text says 30 dropped, 50 in
    // all. It goes ahead of the queue and is not counted in handedOff.
    if (client.dropped > client.droppedTold && client.inFlight < kInFlightBytes &&
        (!client.sinceDropReport.isValid() ||
         client.sinceDropReport.elapsed() >=
             std::chrono::milliseconds(kDropReportInterval).count())) {
        const std::uint64_t now = client.dropped - client.droppedTold;
        client.droppedTold = client.dropped;
        client.sinceDropReport.start();
        hand(Bytes(FoxgloveStatus(
                 FoxgloveStatusLevel::Warning,
                 std::to_string(now) + " messages dropped (" + std::to_string(client.dropped) +
                     " in all): this viewer did not read fast enough; the newest are kept.")),
             false);
    }
    // The limit is checked before each message, so the last one may pass it: at 262143 bytes in
    // flight a 1000-byte message still goes, making 263147, and the rest wait for bytesWritten.
    while (!client.queue.empty() && client.inFlight < kInFlightBytes) {
        Outgoing message = std::move(client.queue.front());
        client.queue.pop_front();
        hand(message.bytes, message.binary);
        ++totals_.handedOff;
        if (message.data && probe_ && message.received != Clock::time_point{})
            probe_(message.received);
    }
}

} // namespace torvane

#include "links/moc_foxglove_server.cpp"
