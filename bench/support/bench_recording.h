// A recording of a benchmark window's session into a file of a scratch directory, for measuring
// what recording costs: started when made, stopped (written out and synced) by Finish or when
// destroyed. A recording that failed or stopped by itself is counted as an error.
#pragma once

#include "session/session_recorder.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace torvane::bench {

class BenchRecording {
public:
    explicit BenchRecording(ConsoleSession& session);
    ~BenchRecording();
    BenchRecording(const BenchRecording&) = delete;
    BenchRecording& operator=(const BenchRecording&) = delete;

    // Stops the recording; the file's size afterwards.
    std::uint64_t Finish();
    // What went wrong: could not start, stopped by itself, or the last write failed; empty if
    // nothing did.
    const QString& Error() const { return error_; }

private:
    QTemporaryDir dir_;
    SessionRecorder recorder_;
    QString error_;
};

} // namespace torvane::bench
