// The live view: the live session served to Foxglove and Lichtblick over foxglove.websocket.v1
// (links/foxglove_server.h). While it serves, each frame the live session decodes goes to the
// clients subscribed to its channel (one channel per link and channel letter, advertised as it
// first appears and again when the channel map renames or re-units it), and so do the alarms
// (its own Alarms over the same frames and links' states, as the MCAP export keeps its own),
// the links' health four times a second, and what the console sends. Times are wall-clock
// times, the session's monotonic clock carried over to the wall clock once, at the start, as
// the live stream does. A replay is not served: like the live stream, this is the live traffic.
#pragma once

#include "channels/alarms.h"
#include "channels/channel_labels.h"
#include "channels/channel_map.h"
#include "channels/foxglove_protocol.h"
#include "channels/recording_format.h"
#include "links/foxglove_server.h"
#include "session/console_session.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace torvane {

class FoxgloveLiveView : public QObject {
    Q_OBJECT
public:
    // How often the links' health, the alarms' time and the data's time go out.
    static constexpr std::chrono::milliseconds kHealthInterval{250};

    explicit FoxgloveLiveView(ConsoleSession& session, QObject* parent = nullptr);
    ~FoxgloveLiveView() override;

    // The channels' names, units and conversions, and the alarms' limits.
    void SetChannelMap(const ChannelMap& map);
    // Listens and serves; the error's text when it cannot listen.
    std::optional<QString> Start(const QHostAddress& address, quint16 port);
    void Stop();
    bool Serving() const { return server_.Listening(); }
    quint16 Port() const { return server_.Port(); }

    FoxgloveServer& Server() { return server_; }
    // The health, alarm and time messages of now; the timer calls it, tests may too.
    void Tick();

private:
    struct Advertised {
        std::uint32_t id = 0;
        FoxgloveChannel channel; // as advertised, id aside
    };

    void OnFrames(std::span<const DecodedFrame> frames);
    void OnSent(const SentMessage& message);
    void OnAlarm(AlarmChange change, const AlarmRecord& record, Alarms::TimePoint time,
                 double value);
    std::uint64_t WallNanos(TrafficTime time) const;
    std::uint32_t FrameChannel(RecordLink link, char letter);
    void AddFixedChannels();

    ConsoleSession& session_;
    FoxgloveServer server_;
    QTimer timer_;
    std::vector<QMetaObject::Connection> connections_;
    ChannelMap map_;
    std::array<std::optional<ChannelLabel>, kChannelCount> labels_{};
    Alarms alarms_;
    std::array<std::array<Advertised, kChannelCount>, kRecordLinks.size()> frameChannels_{};
    std::uint32_t alarmsChannel_ = 0;
    std::uint32_t linksChannel_ = 0;
    std::uint32_t commandsChannel_ = 0;
    std::chrono::nanoseconds epochOffset_{};
    std::string message_;
};

} // namespace torvane
