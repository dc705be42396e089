// Sequence errors and set-points print as text in test failures.
#pragma once

#include "channels/drive_mix.h"
#include "channels/sequence.h"

#include <ostream>

namespace torvane {

inline void PrintTo(const SequenceError& error, std::ostream* os) {
    *os << DescribeSequenceError(error);
}

inline void PrintTo(const MotorSetPoints& points, std::ostream* os) {
    *os << "{" << points.speed0 << "/" << points.acceleration0 << ", " << points.speed1 << "/"
        << points.acceleration1 << "}";
}

} // namespace torvane
