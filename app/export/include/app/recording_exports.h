// The recording's exports as files, for the command line: the long CSV (a row per frame), the
// wide CSV (a column per channel) and MCAP. Each reads the recording as it goes, writes a
// temporary file beside the output and puts it in place only when all went well, and refuses an
// output that is the recording itself. Each returns what went wrong, empty when nothing did.
// Each names its channels with `labels` (the channel map's names, units and conversions): the
// long CSV in columns after the recording's raw frame, the wide CSV in its headers, MCAP in its
// messages.
#pragma once

#include "channels/channel_labels.h"

#include <QString>

#include <atomic>

namespace torvane {

QString ExportFramesCsv(const QString& recordingPath, const QString& csvPath,
                        const ChannelLabels& labels = NoChannelLabels);
QString ExportWideCsv(const QString& recordingPath, const QString& csvPath,
                      const ChannelLabels& labels = NoChannelLabels);
// `cancel`, when given and set, ends the export early as a failed one (no file is left).
QString ExportMcap(const QString& recordingPath, const QString& mcapPath, bool compressed,
                   const std::atomic<bool>* cancel = nullptr,
                   const ChannelLabels& labels = NoChannelLabels);

// The labels of the channel map file at `path` (channels.ini) read over the console's defaults;
// none when there is no such file or it cannot be read, so the letters name the channels.
ChannelLabels ChannelLabelsFromFile(const QString& path);

} // namespace torvane
