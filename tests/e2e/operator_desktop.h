// The console as an operator meets it, shared by the operator tests: the real program on an X
// server of its own (Xvfb) with a window manager (openbox), driven by real key and mouse input
// (xdotool). What reaches the robot is read on a loopback UDP socket standing in for it.
#pragma once

#include "e2e_support.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace torvane::testing {

inline constexpr char kStop[] = "S00FF0000S01FF0000";
inline constexpr char kGo[] = "S006405DCS016405DC"; // the design fields
// From a let-go to the stop set-points leaving, at the most.
inline constexpr std::chrono::milliseconds kStopWithin = 300ms;

// A place in the window, from its top-left corner inside the frame (the design layout).
struct Spot {
    int x;
    int y;
};

// Whether Xvfb, openbox and xdotool are installed.
bool DesktopToolsPresent();

// An X server of its own with a window manager, and the console on it.
class OperatorDesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes config.ini aiming the console at the robot on loopback and listening on
    // `listenPort` (0: the system picks), with `moreSettings` ("Key=value" lines of [Main])
    // after those.
    void WriteConfig(quint16 robotPort, quint16 listenPort, const QStringList& moreSettings = {});
    // Starts the console so aimed, with `arguments`, and waits for its window, which it
    // activates.
    void StartConsole(quint16 robotPort, quint16 listenPort, const QStringList& arguments = {});
    // Starts the console on the config.ini there is, without waiting for a window.
    void LaunchConsole(const QStringList& arguments = {});
    void StartDisplay();

    // Runs xdotool on the test's display and gives what it printed.
    QString Xdotool(const QStringList& arguments);
    // The visible windows whose title matches `title` (a regular expression, as xdotool reads
    // it: letter case does not count).
    QStringList VisibleWindows(const QString& title);
    // With TORVANE_OPERATOR_SCREENSHOTS naming a folder, the screen goes there as `name`.png
    // (needs xwd and ImageMagick), for a person to see what the test saw; otherwise nothing.
    void Screenshot(const QString& name);

    // The console's window as drawn now (ImageMagick's import); a null image when it failed.
    QImage WindowImage();
    // The window's size as the window manager has it.
    QSize WindowSize();

    void Click(Spot spot);
    void Keys(const QString& action, const QString& key) { Xdotool({action, key}); }

    // The next message the robot gets within `limit`, or "" when none comes.
    std::string Next(std::chrono::milliseconds limit = 3s);
    void Drain();
    // After the first stop, which comes within kStopWithin, nothing but stops for `quiet`; the
    // number of stops seen.
    int StopsOnly(std::chrono::milliseconds quiet = 1500ms);

    // More "Key=value" lines of [Main] for the config.ini StartConsole writes.
    QStringList moreSettings_;
    ChildProcess server_;
    ChildProcess windowManager_;
    ChildProcess console_;
    QString display_;
    QString window_;
    QUdpSocket robot_;
};

} // namespace torvane::testing
