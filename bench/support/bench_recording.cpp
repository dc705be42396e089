/*
 * Records a session into a scratch directory and keeps the latest failure text, whether it came
 * from starting, from stopping or from the recorder's own signal.
 */
#include "support/bench_recording.h"

namespace torvane::bench {

BenchRecording::BenchRecording(ConsoleSession& session) : recorder_(session) {
    QObject::connect(&recorder_, &SessionRecorder::Stopped, &recorder_,
                     [this](const QString& reason) { error_ = reason; });
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no scratch directory for the recording");
        return;
    }
    error_ = recorder_.Start(dir_.filePath(QStringLiteral("bench.rec"))).error;
}

BenchRecording::~BenchRecording() {
    Finish();
}

std::uint64_t BenchRecording::Finish() {
    // A recorder that is no longer recording is left alone, so the destructor can follow an
    // explicit Finish.
    if (recorder_.Recording()) {
        if (const RecorderResult result = recorder_.Stop(); !result.Ok())
            error_ = result.error;
    }
    return recorder_.BytesWritten();
}

} // namespace torvane::bench
