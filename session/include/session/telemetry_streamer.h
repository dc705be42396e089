// The live stream: one more listener of the console session. While on, it gathers the frames
// the session decodes (the latest shown value of each channel) and sends them once a tick as
// JSON datagrams (channels/stream_json.h) from a socket of its own to a UDP listener such as
// PlotJuggler's UDP server. Nothing here waits: a host name is looked up in the background and
// datagrams are handed to the system as they are. What went wrong is a value (StreamStatus),
// reported when it changes.
#pragma once

#include "channels/channel_map.h"
#include "channels/stream_json.h"
#include "links/target_resolver.h"
#include "session/console_session.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <array>
#include <chrono>
#include <cstdint>

namespace torvane {

struct StreamStatus {
    enum class State {
        Off,          // not streaming
        LookingUp,    // the host name is being looked up; ticks meanwhile are dropped
        Streaming,    // datagrams go out (whether anything listens, UDP cannot tell)
        HostNotFound, // the host has no IPv4 address; looked up again after a while
        SendFailed,   // the system refused a datagram; `detail` says why
    };
    State state = State::Off;
    QString host;
    quint16 port = 0;
    QString detail;

    friend bool operator==(const StreamStatus&, const StreamStatus&) = default;
};

class TelemetryStreamer : public QObject {
    Q_OBJECT
public:
    // A display tick: what a live plot shows, at most 30 times a second.
    static constexpr std::chrono::milliseconds kDefaultTick{33};

    explicit TelemetryStreamer(ConsoleSession& session, QObject* parent = nullptr);
    ~TelemetryStreamer() override;
    TelemetryStreamer(const TelemetryStreamer&) = delete;
    TelemetryStreamer& operator=(const TelemetryStreamer&) = delete;

    // The channels' names and conversions (V's scale with the battery factor applied).
    void SetChannelMap(const ChannelMap& map);
    // Where the datagrams go; a host name is looked up at once, in the background.
    void SetTarget(const QString& host, quint16 port);
    // Off (the default) takes no frame and sends nothing.
    void Start();
    void Stop();
    bool Streaming() const { return timer_.isActive(); }
    void SetTickInterval(std::chrono::milliseconds interval);

    // Sends what came since the last tick; the timer calls it, tests may too.
    void Tick();

    const StreamStatus& Status() const { return status_; }
    std::uint64_t DatagramsSent() const { return datagramsSent_; }
    // The local port the datagrams come from; 0 before the first one.
    quint16 LocalPort() const { return socket_.localPort(); }

signals:
    void StatusChanged(const torvane::StreamStatus& status);

private:
    void OnFrame(const DecodedFrame& frame);
    void OnResolved(const QString& host, bool found);
    void Report(StreamStatus::State state, const QString& detail = {});

    ConsoleSession& session_;
    QUdpSocket socket_;
    TargetResolver resolver_;
    QTimer timer_;
    QMetaObject::Connection frames_;
    QString host_ = QStringLiteral("127.0.0.1");
    quint16 port_ = 0;
    StreamFieldNames names_;
    std::array<double, kChannelCount> scale_{};
    std::array<double, kChannelCount> offset_{};
    StreamTick tick_;
    // From the session's monotonic clock to seconds since 1970, fixed at the start.
    std::chrono::duration<double> epochOffset_{};
    StreamStatus status_;
    std::uint64_t datagramsSent_ = 0;
};

} // namespace torvane
