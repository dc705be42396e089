/*
 * Steps each decoded frame through V, M, N and stores a sample only at its N, keeping the
 * half-built one between calls.
 */
#include "telemetry_recorder.h"

namespace torvane::robot::testing {

void TelemetryRecorder::Feed(std::string_view bytes) {
    for (const Frame& frame : reader_.Read(bytes)) {
        if (frame.channel != expected_) {
            ++strayFrames_;
            expected_ = 'V';
            // A stray V still opens a new sample: V, M, V counts one stray and restarts there.
            if (frame.channel != 'V')
                continue;
        }
        switch (frame.channel) {
        case 'V':
            partial_.battery = frame.value;
            expected_ = 'M';
            break;
        case 'M':
            partial_.motor0 = frame.value;
            expected_ = 'N';
            break;
        default:
            partial_.motor1 = frame.value;
            samples_.push_back(partial_);
            expected_ = 'V';
        }
    }
}

} // namespace torvane::robot::testing
