// The live stream's setting on the "Config" page: "Stream telemetry" with the host and port of
// the listener (PlotJuggler's UDP server). Off by default; kept in channels.ini's [stream]
// section through the channel map's store, saved as soon as it changes. The stream's state shows in
// the status bar, its problems in red.
#pragma once

#include "app/channel_map_store.h"
#include "channels/channel_map.h"
#include "channels/stream_settings.h"
#include "session/telemetry_streamer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStatusBar;

namespace torvane {

// What the status bar says of the stream's state.
QString StreamStatusText(const StreamStatus& status);
bool StreamStatusIsProblem(const StreamStatus& status);

class StreamPanel : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QCheckBox& enable;
        QLineEdit& host;
        QLineEdit& port;
        QLabel& problem; // beside the fields: why an edit was refused
        QStatusBar& statusBar;
    };
    // Takes the setting and the channel names from the store's map, follows the map as it
    // changes, and starts the stream if it is on. `session` and `store` must outlive the panel.
    StreamPanel(Widgets widgets, ConsoleSession& session, ChannelMapStore& store);
    ~StreamPanel() override;

    TelemetryStreamer& Streamer() { return streamer_; }

private:
    // Takes the fields as they are now; a port that is no port, or a host that is no host, is
    // refused beside the fields and the one in force is shown again.
    void Apply();
    void ShowSettings(const StreamSettings& settings);
    void ShowStatus(const StreamStatus& status);

    Widgets widgets_;
    ChannelMapStore& store_;
    TelemetryStreamer streamer_;
    StreamSettings settings_;
};

} // namespace torvane
