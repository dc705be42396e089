// The bar the window shows while it replays a recording: the file, the time into the recording
// over its length, a progress bar, and the button that ends the replay.
#pragma once

#include "session/session_replay.h"

#include <QString>
#include <QToolBar>

#include <chrono>
#include <string_view>

class QLabel;
class QProgressBar;
class QPushButton;

namespace torvane {

// "1:05.2 / 12:00.0": minutes and seconds to a tenth, hours in front when there are any.
QString ReplayTimeText(std::chrono::microseconds time);
// Thousandths of the recording replayed, 0 to 1000; 1000 for a recording of no length.
int ReplayPermille(std::chrono::microseconds position, std::chrono::microseconds length);

// How the traffic log shows a sent message of a recording being replayed: this, then its bytes
// escaped as in the recording, on a line of its own.
inline constexpr std::string_view kReplaySentUdpPrefix = "[replay] sent by UDP: ";
inline constexpr std::string_view kReplaySentSerialPrefix = "[replay] sent by serial: ";

// What is wrong with the recording at `path`, for the standard dialog.
QString ReplayErrorText(const QString& path, const ReplayError& error);

class ReplayBar : public QToolBar {
    Q_OBJECT
public:
    explicit ReplayBar(QWidget* parent = nullptr);

    // Shows the replay of `fileName` at `position` into a recording `length` long.
    void ShowReplay(const QString& fileName, std::chrono::microseconds position,
                    std::chrono::microseconds length);

    QLabel& Label() { return *label_; }
    QProgressBar& Progress() { return *progress_; }
    QPushButton& EndButton() { return *end_; }

private:
    QLabel* label_;
    QProgressBar* progress_;
    QPushButton* end_;
};

} // namespace torvane
