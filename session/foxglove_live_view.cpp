/*
 * Publishes the session's decoded frames, sent commands, link health and alarms to Foxglove
 * clients. Start listens, advertises the fixed channels and connects to the session; frame
 * channels are advertised when their first frame arrives. Frames and sent messages are published
 * as they come, while a timer handles link health, alarm time and the clock. Each publisher builds
 * its JSON in the shared message_ buffer, so it must clear and fill it just before publishing.
 * Stop undoes all of this and can be called repeatedly.
 */
#include "session/foxglove_live_view.h"

#include "channels/foxglove_topics.h"
#include "channels/mcap_alarm_topic.h"
#include "channels/stream_json.h"

namespace torvane {
namespace {

RecordLink RecordLinkOf(Link link) {
    return link == Link::Serial ? RecordLink::Serial : RecordLink::Udp;
}

} // namespace

FoxgloveLiveView::FoxgloveLiveView(ConsoleSession& session, QObject* parent)
    : QObject(parent), session_(session), server_(QStringLiteral("Torvane")),
      map_(ChannelMap::Defaults()), alarms_(map_) {
    SetChannelMap(map_);
    timer_.setInterval(kHealthInterval);
    timer_.callOnTimeout(this, &FoxgloveLiveView::Tick);
    alarms_.SetListener([this](AlarmChange change, const AlarmRecord& record,
                               Alarms::TimePoint time,
                               double value) { OnAlarm(change, record, time, value); });
}

FoxgloveLiveView::~FoxgloveLiveView() {
    Stop();
}

void FoxgloveLiveView::SetChannelMap(const ChannelMap& map) {
    map_ = map;
    const ChannelLabels labels = map_.Labels();
    // Labels are looked up once here, so OnFrames needs only an array index per frame.
    for (std::size_t i = 0; i < kChannelCount; ++i)
        labels_[i] = labels(kChannelLetters[i]);
    alarms_.SetChannelMap(map_);
    // A channel whose topic or schema the map changed is advertised again under a new id.
    for (const RecordLink link : kRecordLinks)
        for (std::size_t i = 0; i < kChannelCount; ++i) {
            Advertised& advertised = frameChannels_[RecordLinkIndex(link)][i];
            // An id of 0 means not advertised yet; FrameChannel will build that channel from the
            // new map when a frame needs it.
            if (advertised.id == 0)
                continue;
            FoxgloveChannel now = FoxgloveFrameChannel(map_, link, kChannelLetters[i]);
            if (now == advertised.channel)
                continue;
            server_.RemoveChannel(advertised.id);
            advertised.channel = std::move(now);
            advertised.id = server_.AddChannel(advertised.channel);
        }
}

// Returns the error text, or nothing on success. Stopping first means a second call never doubles
// the connections or channels.
std::optional<QString> FoxgloveLiveView::Start(const QHostAddress& address, quint16 port) {
    Stop();
    if (std::optional<QString> error = server_.Listen(address, port))
        return error;
    // The distance from session time to wall time, taken once per start. If the wall clock shows
    // 1000 s when the session shows 40 s, the offset is 960 s and a frame at 41 s is published as
    // 1001 s. A later change of the system clock does not shift the timestamps.
    epochOffset_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch() - session_.Now().time_since_epoch());
    AddFixedChannels();
    connections_.push_back(connect(&session_.Traffic(), &TrafficPipeline::FramesDecoded, this,
                                   &FoxgloveLiveView::OnFrames));
    // Connecting to the session's own signal also makes it start passing on MessageSent from its
    // pipeline.
    connections_.push_back(
        connect(&session_, &ConsoleSession::MessageSent, this, &FoxgloveLiveView::OnSent));
    timer_.start();
    return std::nullopt;
}

void FoxgloveLiveView::Stop() {
    // Disconnected before the channels go, so no frame can advertise one again during the
    // teardown.
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
    connections_.clear();
    timer_.stop();
    server_.Close();
    for (auto& link : frameChannels_)
        for (Advertised& advertised : link) {
            if (advertised.id != 0)
                server_.RemoveChannel(advertised.id);
            // Clearing the entry resets its id to 0, which makes the next start advertise the
            // channel afresh.
            advertised = {};
        }
    for (std::uint32_t* id : {&alarmsChannel_, &linksChannel_, &commandsChannel_}) {
        if (*id != 0)
            server_.RemoveChannel(*id);
        *id = 0;
    }
}

void FoxgloveLiveView::AddFixedChannels() {
    alarmsChannel_ = server_.AddChannel(FoxgloveAlarmChannel());
    linksChannel_ = server_.AddChannel(FoxgloveLinksChannel());
    commandsChannel_ = server_.AddChannel(FoxgloveCommandsChannel());
}

std::uint64_t FoxgloveLiveView::WallNanos(TrafficTime time) const {
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()) +
        epochOffset_;
    // A time before the epoch becomes 0; cast to unsigned it would wrap to a huge timestamp.
    return nanos.count() < 0 ? 0 : static_cast<std::uint64_t>(nanos.count());
}

// The letter must be a known channel, since its index is used unchecked; OnFrames filters out the
// others.
std::uint32_t FoxgloveLiveView::FrameChannel(RecordLink link, char letter) {
    const std::size_t index = ChannelIndex(letter);
    Advertised& advertised = frameChannels_[RecordLinkIndex(link)][index];
    if (advertised.id == 0) {
        advertised.channel = FoxgloveFrameChannel(map_, link, letter);
        advertised.id = server_.AddChannel(advertised.channel);
    }
    return advertised.id;
}

void FoxgloveLiveView::OnFrames(std::span<const DecodedFrame> frames) {
    for (const DecodedFrame& frame : frames) {
        const std::size_t index = ChannelIndex(frame.channel);
        if (index == kChannelCount)
            continue;
        const RecordLink link = RecordLinkOf(frame.link);
        // Alarms are fed before the subscription test, so they follow every known channel even
        // with no client watching. They receive the shown value, whereas the published message is
        // built from the raw one.
        alarms_.Frame(link, frame.channel, ShownValue(labels_[index], frame.value), frame.time);
        // Advertises the channel even though nobody can have subscribed to a new one yet: clients
        // need to see it first.
        const std::uint32_t channel = FrameChannel(link, frame.channel);
        if (!server_.Subscribed(channel))
            continue;
        // Cleared only after the alarm call above, because OnAlarm writes to the same buffer.
        message_.clear();
        AppendFoxgloveFrame(message_, link, labels_[index], frame.value, frame.marker);
        server_.Publish(channel, WallNanos(frame.time), message_, frame.time);
    }
}

void FoxgloveLiveView::OnSent(const SentMessage& message) {
    if (!server_.Subscribed(commandsChannel_))
        return;
    message_.clear();
    AppendFoxgloveCommand(message_, RecordLinkOf(message.link), BytesView(message.bytes));
    server_.Publish(commandsChannel_, WallNanos(message.time), message_, message.time);
}

void FoxgloveLiveView::OnAlarm(AlarmChange change, const AlarmRecord& record,
                               Alarms::TimePoint time, double value) {
    // The alarm state lives as long as this object, so a change can come while no alarm channel is
    // advertised.
    if (alarmsChannel_ == 0 || !server_.Subscribed(alarmsChannel_))
        return;
    message_.clear();
    AppendAlarmJson(message_, change, record, value);
    server_.Publish(alarmsChannel_, WallNanos(time), message_, time);
}

void FoxgloveLiveView::Tick() {
    if (!Serving())
        return;
    const TrafficTime now = session_.Now();
    for (const Link link : {Link::Serial, Link::Udp}) {
        const LinkHealthReport report = session_.Health(link, now);
        // Link states reach the alarms on each tick, whether or not a client follows the link
        // channel.
        alarms_.LinkStateChanged(RecordLinkOf(link), report.figures.state, now);
        if (!server_.Subscribed(linksChannel_))
            continue;
        message_.clear();
        AppendFoxgloveLinkHealth(message_, FoxgloveLinkHealth{RecordLinkOf(link), report.figures,
                                                              report.droppedCharacters,
                                                              report.ignoredDatagrams,
                                                              report.waitingForDevice});
        server_.Publish(linksChannel_, WallNanos(now), message_, now);
    }
    // Moves alarm time on even when no frames arrive, after both links have reported their state
    // for this instant.
    alarms_.AdvanceTo(now);
    server_.PublishTime(WallNanos(now));
}

} // namespace torvane

#include "session/moc_foxglove_live_view.cpp"
