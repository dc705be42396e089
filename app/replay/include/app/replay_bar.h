// The bar the window shows while it replays a recording: the file, the time into the recording
// over its length, the recording's own clock, play and pause, the speed, a slider that shows the
// position and seeks, and the button that ends the replay.
#pragma once

#include "session/session_replay.h"

#include <QString>
#include <QToolBar>

#include <array>
#include <chrono>
#include <string_view>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace torvane {

// "1:05.2 / 12:00.0": minutes and seconds to a tenth, hours in front when there are any.
QString ReplayTimeText(std::chrono::microseconds time);
// Thousandths of the recording replayed, 0 to 1000; 1000 for a recording of no length.
int ReplayPermille(std::chrono::microseconds position, std::chrono::microseconds length);
// The time into a recording `length` long at `permille` thousandths of it.
std::chrono::microseconds ReplayPositionAt(int permille, std::chrono::microseconds length);
// The recording's clock at `position`: its start plus the position, local time to a tenth.
QString ReplayClockText(RecordingWallTime start, std::chrono::microseconds position);

// The speeds the bar offers, slowest first: a quarter of the recorded pace up to as fast as the
// console can take it.
struct ReplaySpeed {
    const char* text;
    ReplayPace pace;
};
inline constexpr std::array<ReplaySpeed, 7> kReplaySpeeds{{
    {"¼×", {0.25, false}},
    {"½×", {0.5, false}},
    {"1×", {1.0, false}},
    {"2×", {2.0, false}},
    {"4×", {4.0, false}},
    {"10×", {10.0, false}},
    {"Max", {1.0, true}},
}};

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

    // Shows the replay of `fileName` at `position` into a recording `length` long that began
    // at `start`. The slider follows unless the operator holds it.
    void ShowReplay(const QString& fileName, std::chrono::microseconds position,
                    std::chrono::microseconds length, RecordingWallTime start = {});
    // Shows the pace and the pause as they are, without asking for them.
    void ShowPace(ReplayPace pace);
    void ShowPaused(bool paused);

    QLabel& Label() { return *label_; }
    QLabel& Clock() { return *clock_; }
    QToolButton& PauseButton() { return *pause_; }
    QComboBox& Speed() { return *speed_; }
    QSlider& Position() { return *position_; }
    QPushButton& EndButton() { return *end_; }

signals:
    // The operator's choices.
    void PausedChosen(bool paused);
    void PaceChosen(torvane::ReplayPace pace);
    void SeekChosen(std::chrono::microseconds position);

private:
    void Seek();

    QLabel* label_;
    QLabel* clock_;
    QToolButton* pause_;
    QComboBox* speed_;
    QSlider* position_;
    QPushButton* end_;
    std::chrono::microseconds length_{0};
};

} // namespace torvane
