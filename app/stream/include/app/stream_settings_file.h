// The stream's settings in channels.ini (beside config.ini, whose keys stay as they are): read
// with the channel map they stream, written into the file's [stream] section leaving the rest
// of the file as it was.
#pragma once

#include "channels/channel_map.h"
#include "channels/stream_settings.h"

#include <QByteArray>
#include <QString>

namespace torvane {

// channels.ini in the working folder, where config.ini is.
inline constexpr const char* kChannelMapFile = "channels.ini";

struct StreamSettingsLoad {
    StreamSettings settings;
    QByteArray text; // the file's text, to read the channel map from
    QString problem; // what could not be read or understood, for the status bar; empty if none
};

// The settings in `path`, and its text; a missing file gives the defaults without a problem.
StreamSettingsLoad LoadStreamSettings(const QString& path);

// Writes `settings` into the [stream] section of the file at `path` (created when missing),
// atomically; what went wrong, naming the file, or empty.
QString SaveStreamSettings(const QString& path, const StreamSettings& settings);

} // namespace torvane
