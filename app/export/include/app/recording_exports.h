// The recording's exports as files, for the command line: the long CSV (a row per frame), the
// wide CSV (a column per channel) and MCAP. Each reads the recording as it goes, writes a
// temporary file beside the output and puts it in place only when all went well, and refuses an
// output that is the recording itself. Each returns what went wrong, empty when nothing did.
#pragma once

#include <QString>

#include <atomic>

namespace torvane {

QString ExportFramesCsv(const QString& recordingPath, const QString& csvPath);
QString ExportWideCsv(const QString& recordingPath, const QString& csvPath);
// `cancel`, when given and set, ends the export early as a failed one (no file is left).
QString ExportMcap(const QString& recordingPath, const QString& mcapPath, bool compressed,
                   const std::atomic<bool>* cancel = nullptr);

} // namespace torvane
