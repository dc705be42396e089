// Test helper: collects telemetry text as it arrives, in pieces of any size, and groups
// its frames into samples (one "V", "M", "N" run each).
#pragma once

#include "robot/frame_reader.h"
#include "robot/robot_simulation.h"

#include <string_view>
#include <vector>

namespace torvane::robot::testing {

class TelemetryRecorder {
public:
    void Feed(std::string_view bytes);

    const std::vector<Telemetry>& Samples() const { return samples_; }
    // Frames that did not fit the V, M, N order of a sample.
    int StrayFrames() const { return strayFrames_; }
    bool Empty() const { return samples_.empty(); }
    const Telemetry& Last() const { return samples_.back(); }

private:
    FrameReader reader_;
    Telemetry partial_;
    char expected_ = 'V';
    std::vector<Telemetry> samples_;
    int strayFrames_ = 0;
};

} // namespace torvane::robot::testing
