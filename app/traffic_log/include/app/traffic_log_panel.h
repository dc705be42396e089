// The traffic log of the "Debug" page as the window shows it: while "Raw Debug" is checked, the
// text received on the traffic being shown (live or a replay's), by default exactly as it came.
// "Time" and "Link" begin each line with the time it came and its link and direction; "Sent"
// adds the messages sent as lines of their own. A replay's sent messages are shown either way,
// marked as the replay's. What came while "Raw Debug" was checked shows at once when it is
// cleared.
#pragma once

#include "app/traffic_log_format.h"

#include <QObject>

#include <span>
#include <string_view>

class QCheckBox;
class QPlainTextEdit;

namespace torvane {

class ReplayPanel;
class TrafficLogFeed;
struct ReceivedChunkView;
struct SentMessage;

class TrafficLogPanel : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QPlainTextEdit& view;
        QCheckBox& rawDebug;
        QCheckBox& time;
        QCheckBox& source;
        QCheckBox& sent;
    };
    // Prepares the view; `shown` (not owned) must outlive this.
    TrafficLogPanel(const Widgets& widgets, ReplayPanel& shown);

    // Text for the log, shown at display rate (see TrafficLogFeed).
    void Append(std::string_view text);

private:
    void ShowChunks(std::span<const ReceivedChunkView> chunks);
    void ShowSent(const SentMessage& message, bool replayed);
    void ReadOptions();

    Widgets ui_;
    ReplayPanel& shown_;
    TrafficLogFeed* feed_; // the view's child
    TrafficLogFormat format_;
};

} // namespace torvane
