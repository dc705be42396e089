// The channel map the console works with, and its file "channels.ini" beside config.ini (whose
// keys stay as they are). Holds the map, reads the file over the defaults of the "Config"
// page's battery settings, saves every change at once (editing only the changed lines, so the
// operator's own text stays) and tells its listeners (the Channels page, the alarms, the plot,
// the exports) through Changed.
#pragma once

#include "channels/channel_map.h"
#include "channels/channel_map_file.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace torvane {

// The file, in the working folder as config.ini is.
inline constexpr const char* kChannelMapFile = "channels.ini";

class ChannelMapStore : public QObject {
    Q_OBJECT
public:
    explicit ChannelMapStore(QString path = QString::fromLatin1(kChannelMapFile),
                             QObject* parent = nullptr);

    // Reads the file over the defaults of these battery settings. A missing file is the
    // defaults; a malformed entry is skipped and reported with its line, the rest is read; a
    // file that cannot be read at all leaves the defaults and says why.
    struct LoadResult {
        std::vector<ChannelMapProblem> problems;
        std::optional<QString> error;
    };
    LoadResult Load(double batteryFactor, double batteryThreshold);

    const ChannelMap& Map() const { return map_; }
    const QString& Path() const { return path_; }

    // The "Config" page's factor or threshold changed: V follows them unless the file gave V
    // a scale or low limit of its own. Not saved: config.ini holds them.
    void SetBatterySettings(double batteryFactor, double batteryThreshold);

    // An operator's change: in force at once, saved, and told to the listeners. What went
    // wrong when the file could not be written (the change stays in force).
    std::optional<QString> SetChannel(char letter, const ChannelSettings& settings);
    std::optional<QString> Set(const ChannelMap& map);

signals:
    void Changed(const torvane::ChannelMap& map);

private:
    // Edits the file from `before` to the map: the rest of its text stays as it is.
    std::optional<QString> Save(const ChannelMap& before);

    QString path_;
    ChannelMap defaults_;
    ChannelMap map_;
    std::string own_; // the operator's settings as the file's text: read at Load, edited by Set
};

// "channels.ini line 4: "scale" expects a number such as 0.5, not "x"; the line is skipped."
// For more than one: the first, and how many more.
QString ChannelMapProblemsText(const QString& fileName,
                               const std::vector<ChannelMapProblem>& problems);

} // namespace torvane
