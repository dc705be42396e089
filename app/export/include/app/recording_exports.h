// The recording's exports as files, for the command line: the long CSV (a row per frame), the
// wide CSV (a column per channel) and MCAP. Each reads the recording as it goes, writes a
// temporary file beside the output and puts it in place only when all went well, and refuses an
// output that is the recording itself. Each returns what went wrong, empty when nothing did.
// Each names its channels from the channel map (names, units and conversions): the long CSV
// in columns after the recording's raw frame, the wide CSV in its headers, MCAP in its topics
// and messages, where the map also gives it the alarms to write.
#pragma once

#include "channels/channel_labels.h"
#include "channels/recording_mcap.h"

#include <QString>

#include <atomic>
#include <optional>

namespace torvane {

QString ExportFramesCsv(const QString& recordingPath, const QString& csvPath,
                        const ChannelLabels& labels = NoChannelLabels);
QString ExportWideCsv(const QString& recordingPath, const QString& csvPath,
                      const ChannelLabels& labels = NoChannelLabels);
// `cancel`, when given and set, ends the export early as a failed one (no file is left).
// Without `channels`, the letters name the channels, values are raw and no alarm is written.
QString ExportMcap(const QString& recordingPath, const QString& mcapPath, bool compressed,
                   const std::atomic<bool>* cancel = nullptr,
                   const std::optional<McapChannelSettings>& channels = std::nullopt);

} // namespace torvane
