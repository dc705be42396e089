/*
 * Reads and writes the stream's settings as part of a larger text. Loading returns the raw text
 * beside the settings parsed from it; saving reads the file afresh, works the new settings into
 * that text and replaces the file whole. Both hand file errors back as text.
 */
#include "app/stream_settings_file.h"

#include "channels/channel_map_file.h"

#include <QFile>
#include <QSaveFile>

#include <string>

namespace torvane {

StreamSettingsLoad LoadStreamSettings(const QString& path) {
    StreamSettingsLoad load;
    QFile file(path);
    if (!file.exists())
        return load;
    if (!file.open(QIODevice::ReadOnly)) {
        load.problem = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return load;
    }
    load.text = file.readAll();
    const StreamSettingsReading reading = ReadStreamSettings(
        ReadChannelMap({load.text.constData(), static_cast<std::size_t>(load.text.size())},
                       ChannelMap::Defaults())
            .map);
    load.settings = reading.settings;
    if (!reading.problems.empty())
        load.problem =
            QStringLiteral("%1: %2").arg(path, QString::fromStdString(reading.problems.front()));
    return load;
}

QString SaveStreamSettings(const QString& path, const StreamSettings& settings) {
    QByteArray text;
    QFile existing(path);
    if (existing.exists()) {
        // Giving up here keeps a file that exists but cannot be read from being replaced by one
        // built from empty text.
        if (!existing.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1: %2").arg(path, existing.errorString());
        text = existing.readAll();
    }
    const std::string written =
        WithStreamSettings({text.constData(), static_cast<std::size_t>(text.size())}, settings);
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the old one only in commit, so a failed or
    // short write leaves that as it was.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(written.data(), static_cast<qint64>(written.size())) !=
            static_cast<qint64>(written.size()) ||
        !out.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    return {};
}

} // namespace torvane
