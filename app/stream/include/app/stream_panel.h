// The live stream's setting on the "Config" page: "Stream telemetry" with the host and port of
// the listener (PlotJuggler's UDP server). Off by default; kept in channels.ini's [stream]
// section, written as soon as it changes. The stream's state shows in the status bar, its
// problems in red.
#pragma once

#include "app/display_settings.h"
#include "channels/channel_map.h"
#include "channels/stream_settings.h"
#include "session/telemetry_streamer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QCheckBox;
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
        QStatusBar& statusBar;
    };
    // Reads the setting and the channel names from `settingsFile` and starts the stream if it
    // is on. `session` and `display` must outlive the panel.
    StreamPanel(Widgets widgets, ConsoleSession& session, const DisplaySettings& display,
                QString settingsFile);
    ~StreamPanel() override;

    // Until this is called the channels' names and conversions are channels.ini's, read over the
    // defaults of the "Config" page's battery settings (so a V of the file's own wins, as in the
    // rest of the window). Once called, `map` is streamed as it is: the map the window keeps,
    // V already in step with the "Config" page.
    void SetChannelMap(const ChannelMap& map);
    TelemetryStreamer& Streamer() { return streamer_; }

private:
    // Takes the fields as they are now; a port that is no port is refused in the standard
    // dialog and the one in force is shown again.
    void Apply();
    void ShowSettings(const StreamSettings& settings);
    void ShowStatus(const StreamStatus& status);
    void ReadMapFromFile();

    Widgets widgets_;
    const DisplaySettings& display_;
    QString settingsFile_;
    TelemetryStreamer streamer_;
    QByteArray fileText_;     // channels.ini as read at the start
    bool mapFromFile_ = true; // until SetChannelMap gives the window's map
    StreamSettings settings_;
};

} // namespace torvane
