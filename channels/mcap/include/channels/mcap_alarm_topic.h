// The /alarms topic of an MCAP export (docs/mcap.md): a JSON message (schema torvane.Alarm) for
// each firing and clearing of an alarm, at the wall-clock time it happened. The channel is added
// with the first message, so a recording that raises no alarm has no such topic.
#pragma once

#include "channels/alarms.h"
#include "channels/mcap_writer.h"
#include "channels/recording_format.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// The torvane.Alarm schema's JSON Schema text.
std::string_view AlarmJsonSchema();

// One message of the torvane.Alarm schema: what Alarms tells its listener, as a JSON object.
void AppendAlarmJson(std::string& out, AlarmChange change, const AlarmRecord& record, double value);

class McapAlarmTopic {
public:
    // Alarm times are steady times from `origin`, which is `start` by the wall clock.
    McapAlarmTopic(McapWriter& writer, RecordingWallTime start, Alarms::TimePoint origin,
                   std::chrono::steady_clock::duration staleAfter);

    // One message; what Alarms tells its listener.
    void Write(AlarmChange change, const AlarmRecord& record, Alarms::TimePoint time, double value);

private:
    McapTime WallTimeNanos(Alarms::TimePoint time) const;

    McapWriter& writer_;
    RecordingWallTime start_;
    Alarms::TimePoint origin_;
    std::chrono::steady_clock::duration staleAfter_;
    std::uint16_t channel_ = 0;
    std::string message_;
};

} // namespace torvane
