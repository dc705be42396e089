// The traffic log of the "Debug" page as the window shows it: while "Raw Debug" is checked, the
// text received on the traffic being shown (live or a replay's) and, from a replay, the
// messages the recording says were sent, each as a line of its own. What came while "Raw Debug"
// was checked shows at once when it is cleared.
#pragma once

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
    // Prepares `view`; `shown` (not owned) must outlive this.
    TrafficLogPanel(QPlainTextEdit& view, QCheckBox& rawDebug, ReplayPanel& shown);

    // Text for the log, shown at display rate (see TrafficLogFeed).
    void Append(std::string_view text);

private:
    void ShowChunks(std::span<const ReceivedChunkView> chunks);
    void ShowSent(const SentMessage& message);

    QCheckBox& rawDebug_;
    TrafficLogFeed* feed_;    // the view's child
    bool atLineStart_ = true; // the received text ends with a line break
};

} // namespace torvane
