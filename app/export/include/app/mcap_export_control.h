// "Export MCAP…" on the "Debug" page: asks for a recording and the MCAP file to write, and
// exports it (zstd chunks, as `torvane --export-mcap` does) on a worker thread, so the window
// and everything that drives the robot go on meanwhile. The status bar tells the export's
// progress and end; a failure is shown in the standard dialog and leaves no file.
#pragma once

#include "app/recording_files.h"
#include "channels/recording_mcap.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QStatusBar;
class QThread;

namespace torvane {

// The MCAP file proposed for a recording: beside it, with ".mcap" for its extension.
QString ProposedMcapPath(const QString& recordingPath);

class McapExportControl : public QObject {
    Q_OBJECT
public:
    // `channels` gives the channel map and the stale time in force when an export starts: the
    // channels' names, units and conversions, and the alarms, as a replay would raise them.
    using ChannelSource = std::function<std::optional<McapChannelSettings>()>;
    McapExportControl(
        QPushButton& button, QStatusBar& statusBar, FileChooser chooser,
        ChannelSource channels = [] { return std::nullopt; });
    // An export under way is given up (its file is not written) before this returns.
    ~McapExportControl() override;

    // What the button does: asks for the files and starts the export.
    void Clicked();
    // Exports `recording` to `mcap` on a worker thread; false when one is under way.
    bool Start(const QString& recording, const QString& mcap);
    bool Running() const { return worker_ != nullptr; }

signals:
    // The export ended; `error` is empty when the file was written.
    void Finished(const QString& mcap, const QString& error);

private:
    void Ended(const QString& mcap, const QString& error);

    QPushButton& button_;
    QStatusBar& statusBar_;
    FileChooser chooser_;
    ChannelSource channels_;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

} // namespace torvane
