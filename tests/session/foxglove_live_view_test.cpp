// The live view from the real session path. Foxglove's own client (@foxglove/ws-protocol on
// Node, tests/foxglove_client, installed there by `npm ci`) connects as a viewer while it sends
// the console frames by UDP on loopback; and what the server does with clients that send what
// is no message of the protocol, or come one too many, seen from Qt's own WebSocket client.
#include "session/foxglove_live_view.h"

#include "channels/foxglove_protocol.h"
#include "test_support/event_wait.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace torvane::testing {
namespace foxglove_live_view_test {

// fromLatin1 gets only a pointer here and reads to the terminating null, so the constant must stay
// null-terminated.
const QString kSubprotocol = QString::fromLatin1(kFoxgloveSubprotocol.data());

// Both the session and the view listen on loopback ports the system picks (port 0), so tests ask
// for the real ones with UdpLocalPort() and Port().
class LiveViewTest : public ::testing::Test {
protected:
    LiveViewTest() {
        EXPECT_TRUE(session.ListenUdp(0, QStringLiteral("127.0.0.1")));
        session.DropFramesUnderWay();
        ChannelMap map = ChannelMap::Defaults();
        ChannelSettings& battery = *map.Find('V');
        battery.name = "Battery";
        battery.unit = "V";
        battery.scale = 0.01;
        battery.offset = 0.0;
        battery.low.reset();
        battery.high.reset();
        ChannelSettings& motor = *map.Find('M');
        motor.name = "Motor 0";
        motor.unit = "rpm";
        motor.high = 2000.0;
        // The map goes in before Start, so the first viewer already meets these names and limits.
        view.SetChannelMap(map);
        const std::optional<QString> error = view.Start(QHostAddress::LocalHost, 0);
        // gtest evaluates the streamed part only on failure, when error holds a value, so the
        // arrow never meets an empty optional.
        EXPECT_FALSE(error) << error->toStdString();
    }

    // Runs the Node client's scenario beside the event loop; its output, or a failure.
    QJsonObject RunClient(const QString& scenario) {
        QJsonObject result;
        // ASSERT_ macros return without a value, which a function returning QJsonObject cannot do.
        // In this void lambda a failure leaves only the lambda, and the caller goes on with an
        // empty object, whose framesSent reads as 0.
        [&] {
            ASSERT_TRUE(QFileInfo::exists(
                QStringLiteral(TORVANE_FOXGLOVE_CLIENT_DIR "/node_modules/@foxglove/ws-protocol")))
                << "Foxglove's client is not installed: run `npm ci` in tests/foxglove_client "
                   "(scripts/test.sh does)";
            QProcess node;
            node.start(QStringLiteral(TORVANE_NODE),
                       {QStringLiteral(TORVANE_FOXGLOVE_CLIENT_DIR "/check_live_view.js"), scenario,
                        QString::number(view.Port()), QString::number(session.UdpLocalPort())});
            // The session and the view need this thread's event loop, so the wait has to keep it
            // turning; a blocking waitForFinished would starve the server the client is talking
            // to.
            ASSERT_TRUE(WaitUntil([&] { return node.state() == QProcess::NotRunning; }, 40s))
                << "the client did not finish";
            const QByteArray out = node.readAllStandardOutput();
            // A non-zero exit code fails the test and shows the script's error output; standard
            // output is kept for the JSON result alone.
            ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
            result = QJsonDocument::fromJson(out).object();
        }();
        return result;
    }

    // Declared before the view, which is built on it: members are destroyed in reverse, so the
    // view goes while its session still exists.
    ConsoleSession session;
    FoxgloveLiveView view{session};
};

TEST_F(LiveViewTest, AViewerSeesFramesWithTheirUnitsTimesAndAlarmsAndCannotPublish) {
    const QJsonObject result = RunClient(QStringLiteral("viewer"));
    EXPECT_EQ(session.Counters(Link::Udp).frames,
              static_cast<std::uint64_t>(result[QStringLiteral("framesSent")].toInteger()));
    EXPECT_EQ(view.Server().Counts().closedClients, 0u);
}

TEST_F(LiveViewTest, AClientThatNeverReadsIsToldOfDropsAndIngestGoesOn) {
    const QJsonObject result = RunClient(QStringLiteral("never-reads"));
    const auto sent = static_cast<std::uint64_t>(result[QStringLiteral("framesSent")].toInteger());
    // A short run could fit into the socket buffers without a drop; this lower bound gives the
    // check on dropped its meaning.
    ASSERT_GT(sent, 100'000u);
    // Every frame was decoded while the client read nothing (none was lost waiting for it)...
    WaitUntil([&] { return session.Counters(Link::Udp).frames >= sent; });
    // The wait above ends at >= and its result is unused. This equality is the check, and it fails
    // on missing and surplus frames alike.
    EXPECT_EQ(session.Counters(Link::Udp).frames, sent);
    // ...and what it could not take was dropped, not kept.
    EXPECT_GT(view.Server().Counts().dropped, 0u);
}

// A Qt client of the live view, with what it was sent.
struct Viewer {
    // Connects the signal before opening, so the first message is caught. The lambda holds this,
    // so a Viewer must stay at its address; the vector of viewers below therefore keeps pointers.
    explicit Viewer(quint16 port, bool subprotocol = true) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { texts.push_back(text); });
        QWebSocketHandshakeOptions options;
        if (subprotocol)
            options.setSubprotocols({kSubprotocol});
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)), options);
    }
    // True for any unconnected socket, even one that never got through, so a test that means
    // "closed by the server" first waits for serverInfo.
    bool Closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    // Searches everything received since connecting, as texts is never cleared; the part must not
    // match an earlier message.
    bool Told(const QString& part) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return text.contains(part); });
    }
    QWebSocket socket;
    std::vector<QString> texts;
};

TEST_F(LiveViewTest, AClientThatSendsWhatIsNoMessageOfTheProtocolIsClosed) {
    struct Row {
        const char* name;
        std::function<void(QWebSocket&)> send;
    };
    const std::vector<Row> rows = {
        {"not JSON", [](QWebSocket& s) { s.sendTextMessage(QStringLiteral("hello")); }},
        {"no op", [](QWebSocket& s) { s.sendTextMessage(QStringLiteral(R"({"op":1})")); }},
        {"a subscription without its channel",
         [](QWebSocket& s) {
             s.sendTextMessage(QStringLiteral(R"({"op":"subscribe","subscriptions":[{"id":1}]})"));
         }},
        {"an unknown binary opcode",
         [](QWebSocket& s) { s.sendBinaryMessage(QByteArray("\x07junk", 5)); }},
        {"longer than a client's message may be",
         [](QWebSocket& s) {
             // One byte over the limit: a space is one byte in UTF-8, so characters and bytes
             // count alike.
             s.sendTextMessage(QString(static_cast<qsizetype>(kFoxgloveMaxClientMessageBytes) + 1,
                                       QLatin1Char(' ')));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Viewer viewer(view.Port());
        // Sending has to wait for an open connection, and serverInfo proves there is one.
        ASSERT_TRUE(WaitUntil([&] { return viewer.Told(QStringLiteral("serverInfo")); }));
        row.send(viewer.socket);
        EXPECT_TRUE(WaitUntil([&] { return viewer.Closed(); }));
        // The server must also forget the client, so each row starts from none.
        EXPECT_TRUE(WaitUntil([&] { return view.Server().ClientCount() == 0; }));
    }
    // What it does not offer is said, and the client stays.
    Viewer viewer(view.Port());
    ASSERT_TRUE(WaitUntil([&] { return viewer.Told(QStringLiteral("serverInfo")); }));
    viewer.socket.sendTextMessage(QStringLiteral(R"({"op":"getParameters","parameterNames":[]})"));
    viewer.socket.sendTextMessage(
        QStringLiteral(R"({"op":"subscribe","subscriptions":[{"id":1,"channelId":999}]})"));
    // One subscription a channel: a second would double what each frame costs.
    viewer.socket.sendTextMessage(QStringLiteral(
        R"({"op":"subscribe","subscriptions":[{"id":2,"channelId":1},{"id":3,"channelId":1}]})"));
    // Answers are kept, so their order does not matter. Subscription 2 takes channel 1, and 3 is
    // the one told it is already subscribed.
    EXPECT_TRUE(WaitUntil([&] {
        return viewer.Told(QStringLiteral("is not offered")) &&
               viewer.Told(QStringLiteral("no channel 999")) &&
               viewer.Told(QStringLiteral("Channel 1 is already subscribed"));
    }));
    EXPECT_FALSE(viewer.Closed());
}

TEST_F(LiveViewTest, AtMostEightClientsWithTheSubprotocol) {
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < FoxgloveServer::kMaxClients; ++i)
        viewers.push_back(std::make_unique<Viewer>(view.Port()));
    // All eight must be counted before the ninth connects, or it could take one of their places.
    ASSERT_TRUE(
        WaitUntil([&] { return view.Server().ClientCount() == FoxgloveServer::kMaxClients; }));
    Viewer ninth(view.Port());
    Viewer without(view.Port(), false);
    EXPECT_TRUE(WaitUntil([&] { return ninth.Closed() && without.Closed(); }));
    EXPECT_EQ(ninth.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // One refusal for the ninth and one for the viewer without the subprotocol.
    EXPECT_EQ(view.Server().Counts().refusedClients, 2u);
    // Destroying a viewer drops its connection and frees a place for the next.
    viewers.pop_back();
    Viewer next(view.Port());
    EXPECT_TRUE(WaitUntil([&] { return next.Told(QStringLiteral("serverInfo")); }));
}

TEST_F(LiveViewTest, AChannelRenamedByTheMapIsAdvertisedAgain) {
    Viewer viewer(view.Port());
    ASSERT_TRUE(WaitUntil([&] { return view.Server().ClientCount() == 1; }));
    // Channel T with 0x10, that is 16, handed in as serial input with no port open.
    session.Ingest(Link::Serial, "T00000010", session.Now());
    // The old topic has to be advertised before the rename, or there would be nothing to withdraw.
    ASSERT_TRUE(WaitUntil([&] { return viewer.Told(QStringLiteral("\"topic\":\"/serial/T\"")); }));
    ChannelMap map = ChannelMap::Defaults();
    map.Find('T')->name = "Temperature";
    view.SetChannelMap(map);
    EXPECT_TRUE(WaitUntil([&] {
        return viewer.Told(QStringLiteral("\"op\":\"unadvertise\"")) &&
               viewer.Told(QStringLiteral("\"topic\":\"/serial/Temperature\""));
    }));
}

} // namespace foxglove_live_view_test
} // namespace torvane::testing
