#include "app/channel_map_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace torvane {

ChannelMapStore::ChannelMapStore(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), defaults_(ChannelMap::Defaults()), map_(defaults_) {}

ChannelMapStore::LoadResult ChannelMapStore::Load(double batteryFactor, double batteryThreshold) {
    defaults_ = ChannelMap::Defaults(batteryFactor, batteryThreshold);
    LoadResult result;
    own_.clear();
    ChannelMap map = defaults_;
    QFile file(path_);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            own_.assign(text.constData(), static_cast<std::size_t>(text.size()));
            ChannelMapReading reading = ReadChannelMap(own_, defaults_);
            map = std::move(reading.map);
            result.problems = std::move(reading.problems);
        } else {
            result.error =
                QCoreApplication::translate("ChannelMapStore", "Could not read %1 (%2); using the "
                                                               "defaults.")
                    .arg(QFileInfo(path_).fileName(), file.errorString());
        }
    }
    if (map != map_) {
        map_ = std::move(map);
        emit Changed(map_);
    }
    return result;
}

void ChannelMapStore::SetBatterySettings(double batteryFactor, double batteryThreshold) {
    // The operator's own text read again over the new defaults, rather than the map compared
    // with the old ones: a "low=" that matched defaults read before the "Config" page's
    // settings came would be lost, and V's alarm would come back.
    defaults_ = ChannelMap::Defaults(batteryFactor, batteryThreshold);
    ChannelMap map = ReadChannelMap(own_, defaults_).map;
    if (map == map_)
        return;
    map_ = std::move(map);
    emit Changed(map_);
}

std::optional<QString> ChannelMapStore::SetChannel(char letter, const ChannelSettings& settings) {
    ChannelMap map = map_;
    if (ChannelSettings* channel = map.Find(letter))
        *channel = settings;
    return Set(map);
}

std::optional<QString> ChannelMapStore::Set(const ChannelMap& map) {
    if (map == map_)
        return std::nullopt;
    const ChannelMap before = std::exchange(map_, map);
    emit Changed(map_);
    return Save(before);
}

std::optional<QString> ChannelMapStore::Save(const ChannelMap& before) {
    const auto failed = [this](const QString& why) {
        return QCoreApplication::translate("ChannelMapStore", "Unable to write file \"%1\": %2")
            .arg(QFileInfo(path_).fileName(), why);
    };
    // The operator may have written the file by hand: only what changed here is edited in it.
    std::string text;
    QFile current(path_);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            return failed(current.errorString());
        const QByteArray bytes = current.readAll();
        text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        current.close();
    } else {
        text = WriteChannelMap(before, defaults_);
    }
    text = EditChannelMapText(text, before, map_, defaults_);
    own_ = text; // in force whether or not the file takes it
    QSaveFile file(path_);
    // In a folder without write access an existing file is rewritten in place, as config.ini.
    file.setDirectWriteFallback(true);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) ==
            static_cast<qint64>(text.size()) &&
        file.commit())
        return std::nullopt;
    return failed(file.errorString());
}

QString ChannelMapProblemsText(const QString& fileName,
                               const std::vector<ChannelMapProblem>& problems) {
    if (problems.empty())
        return {};
    const ChannelMapProblem& first = problems.front();
    QString text = QCoreApplication::translate("ChannelMapStore", "%1 line %2: %3; the line is "
                                                                  "skipped.")
                       .arg(fileName)
                       .arg(first.line)
                       .arg(QString::fromStdString(first.message));
    if (problems.size() > 1)
        text += QCoreApplication::translate("ChannelMapStore", " %n more line(s) skipped.", nullptr,
                                            static_cast<int>(problems.size() - 1));
    return text;
}

} // namespace torvane

#include "app/moc_channel_map_store.cpp"
