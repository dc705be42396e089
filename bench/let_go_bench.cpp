// Let-go to stop on the wire, while the serial device reads and while it is stalled. The real
// window (offscreen, active, "Drive" on, the serial port open on a pseudo-terminal) sends to a
// loopback socket that a thread of its own reads, taking the time each datagram arrives there.
// Each cycle: Up pressed (until the set-points arrive), Up released (until the stop arrives);
// Up pressed again, then a popup menu opens and takes the keyboard, and the release goes to it
// (until the stop arrives, which the popup's opening sends). Beside them, interleaved, a bare
// QUdpSocket send from the GUI thread to the same socket. Meanwhile a 10 ms timer in the GUI
// thread measures how late it comes.
//
// Two runs: the pseudo-terminal's master read by a thread of its own (the device takes what it
// is sent), and read by nobody, after the window has been given text until it said the device
// takes no more ("SerialStalled"): every serial write of the stop then meets a full queue, and
// must not hold up the stop by UDP, nor the GUI thread.
#include "harness/event_wait.h"
#include "harness/offscreen.h"
#include "harness/pseudo_terminal.h"
#include "support/bench_window.h"
#include "support/lateness_probe.h"
#include "support/loopback_receiver.h"
#include "support/stats.h"

#include "channels/messages.h"
#include "session/motion_control.h"
#include "ui_fmain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QUdpSocket>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using torvane::bench::BenchWindow;
using torvane::bench::LatenessProbe;
using torvane::bench::LoopbackReceiver;
using torvane::bench::Summary;
using torvane::harness::PseudoTerminal;
using Clock = std::chrono::steady_clock;

constexpr int kCycles = 300;
constexpr auto kArrivalLimit = 1s;
constexpr auto kNoSteadySends = std::chrono::hours(1);
constexpr int kMinPauseMs = 1;
constexpr int kMaxPauseMs = 3;
// Text given to the stalled device, a block at a time, until it says it takes no more.
constexpr std::size_t kFillBlock = 16 * 1024;
constexpr int kMostFillBlocks = 4096;

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Reads the pseudo-terminal's master side until stopped, as a device that takes its bytes.
class Drain {
public:
    explicit Drain(int fd) : thread_([this, fd] { Run(fd); }) {}
    ~Drain() {
        stop_ = true;
        thread_.join();
    }
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;

private:
    void Run(int fd) {
        char buffer[4096];
        while (!stop_.load()) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 20) > 0 && ::read(fd, buffer, sizeof buffer) < 0)
                return;
        }
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Trial {
    std::vector<double> bare, release, pair, popup;
    double lateMs = 0;
    bool stalled = false; // the window said the device takes no more
    bool complete = false;
    int wrong = 0;
    std::size_t errors = 0;
};

bool StartDriving(BenchWindow& window, const LoopbackReceiver& robot) {
    window.Controls().EditUDPIP->setText(QStringLiteral("127.0.0.1"));
    window.Controls().EditUDPSendPort->setText(QString::number(robot.Port()));
    torvane::TFMain& w = window.Window();
    w.activateWindow();
    if (!torvane::harness::WaitUntil([&] { return w.isActiveWindow(); }))
        return false;
    window.Controls().BDrive->click();
    return window.Controls().BDrive->isChecked() &&
           QApplication::focusWidget() == window.Controls().BDrive;
}

Trial Measure(bool stallDevice) {
    Trial trial;
    PseudoTerminal line;
    std::optional<Drain> drain;
    if (!stallDevice)
        drain.emplace(line.MasterFd());
    LoopbackReceiver robot;
    BenchWindow window;
    window.Controls().EditSerialName->setText(line.Path());
    window.Controls().BOpenSerial->click();
    if (robot.Failed() || !window.Window().Session().SerialOpen() || !StartDriving(window, robot)) {
        std::printf("the serial port did not open or driving did not start\n");
        return trial;
    }
    window.Window().Motion().SetInterval(kNoSteadySends);
    torvane::ConsoleSession& session = window.Window().Session();
    QObject::connect(&session, &torvane::ConsoleSession::SerialStalled, &session,
                     [&] { trial.stalled = true; });
    if (stallDevice) {
        const std::string block(kFillBlock, ' ');
        for (int i = 0; i < kMostFillBlocks && !trial.stalled; ++i) {
            session.SendSerial(block);
            torvane::harness::ProcessEventsFor(1ms);
        }
        if (!trial.stalled) {
            std::printf("the device never stalled\n");
            return trial;
        }
    }

    const std::string stop =
        torvane::MotorSetPointCommand(0, torvane::kStopAcceleration, 0, torvane::kStopAcceleration);
    QUdpSocket bare;
    const QByteArray barePayload(static_cast<qsizetype>(stop.size()), 'R');
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(kMinPauseMs, kMaxPauseMs);
    std::int64_t next = robot.Count();
    const auto timed = [&](const std::function<void()>& act, std::string_view expected,
                           std::vector<double>* delays) {
        torvane::harness::ProcessEventsFor(std::chrono::milliseconds(pause(random)));
        const auto acted = Clock::now();
        act();
        if (!torvane::harness::WaitUntil([&] { return robot.Count() > next; }, kArrivalLimit))
            return false;
        const LoopbackReceiver::Arrival arrival = robot.At(next++);
        if (!expected.empty() && arrival.payload != expected)
            ++trial.wrong;
        if (delays)
            delays->push_back(Ms(arrival.time - acted));
        return true;
    };
    const auto sendBare = [&] {
        bare.writeDatagram(barePayload, QHostAddress::LocalHost, robot.Port());
    };
    // Keys go where the keyboard's focus is in the window: "Drive".
    QWidget* const drive = window.Controls().BDrive;
    const auto key = [drive](QEvent::Type type) {
        return [drive, type] {
            QKeyEvent event(type, Qt::Key_Up, Qt::NoModifier);
            QApplication::sendEvent(drive, &event);
        };
    };

    // Two keys let go in one burst, as X stamps them: the releases wait out the repeat grace.
    unsigned long stamp = 1000;
    const auto stamped = [drive, &stamp](QEvent::Type type, Qt::Key which, bool sameStamp) {
        return [drive, &stamp, type, which, sameStamp] {
            QKeyEvent event(type, which, Qt::NoModifier);
            event.setTimestamp(sameStamp ? stamp : ++stamp);
            QApplication::sendEvent(drive, &event);
        };
    };
    const auto releaseBoth = [&] {
        stamped(QEvent::KeyRelease, Qt::Key_Left, false)();
        stamped(QEvent::KeyRelease, Qt::Key_Up, true)();
    };

    LatenessProbe probe;
    probe.Start();
    bool complete = true;
    for (int i = 0; i < kCycles && complete; ++i) {
        QMenu menu(&window.Window());
        menu.addAction(QStringLiteral("Popup"));
        complete = timed(sendBare, {}, &trial.bare) && timed(key(QEvent::KeyPress), {}, nullptr) &&
                   timed(key(QEvent::KeyRelease), stop, &trial.release) &&
                   timed(stamped(QEvent::KeyPress, Qt::Key_Up, false), {}, nullptr) &&
                   timed(stamped(QEvent::KeyPress, Qt::Key_Left, false), {}, nullptr) &&
                   timed(releaseBoth, stop, &trial.pair) && timed(sendBare, {}, &trial.bare) &&
                   timed(key(QEvent::KeyPress), {}, nullptr) &&
                   timed([&] { menu.popup(window.Window().mapToGlobal(QPoint(40, 40))); }, stop,
                         &trial.popup);
        // The release goes to the popup, which has the keyboard; then it closes.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(&menu, &release);
        menu.close();
        window.Window().activateWindow();
        complete = complete &&
                   torvane::harness::WaitUntil([&] { return window.Window().isActiveWindow(); });
    }
    torvane::harness::ProcessEventsFor(200ms);
    probe.Stop();
    trial.lateMs = probe.MaxLatenessMs();
    // Nothing more than one datagram per event may have come.
    if (robot.Count() != next)
        ++trial.wrong;
    trial.complete = complete;
    trial.errors = window.Errors().size();
    return trial;
}

void PrintRow(const char* what, const std::vector<double>& delays, const Summary& bare) {
    const Summary s = torvane::bench::Summarize(delays);
    std::printf("%-44s %6zu %9.3f %9.3f %9.3f %10.2f\n", what, s.count, s.median, s.p99, s.max,
                bare.p99 > 0 ? s.p99 / bare.p99 : 0.0);
}

int Failures(const char* what, const Trial& trial) {
    if (trial.complete && trial.wrong == 0 && trial.errors == 0)
        return 0;
    std::printf("%s: %s, %d wrong datagram(s), %zu error dialog(s)\n", what,
                trial.complete ? "complete" : "INCOMPLETE", trial.wrong, trial.errors);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    torvane::harness::UseOffscreenUnlessChosen();
    QApplication application(argc, argv);
    std::printf("Let-go to stop on the wire: %d cycles of Up released, Up and Left let go together "
                "(one X time stamp), and Up let go by a popup opening; the serial device read, "
                "then stalled\n",
                kCycles);
    std::printf("%-44s %6s %9s %9s %9s %10s\n", "", "count", "median ms", "p99 ms", "max ms",
                "p99/bare");
    int failures = 0;
    const Trial read = Measure(false);
    const Summary readBare = torvane::bench::Summarize(read.bare);
    PrintRow("device read: bare QUdpSocket send", read.bare, readBare);
    PrintRow("device read: key release to stop", read.release, readBare);
    PrintRow("device read: two keys let go together to stop", read.pair, readBare);
    PrintRow("device read: popup takes the keyboard to stop", read.popup, readBare);
    failures += Failures("device read", read);
    const Trial stalled = Measure(true);
    const Summary stalledBare = torvane::bench::Summarize(stalled.bare);
    PrintRow("device stalled: bare QUdpSocket send", stalled.bare, stalledBare);
    PrintRow("device stalled: key release to stop", stalled.release, stalledBare);
    PrintRow("device stalled: two keys let go together to stop", stalled.pair, stalledBare);
    PrintRow("device stalled: popup takes the keyboard to stop", stalled.popup, stalledBare);
    failures += Failures("device stalled", stalled);
    std::printf("worst lateness of a 10 ms timer in the GUI thread: device read %.1f ms, stalled "
                "%.1f ms (%.2f of read); the window said the device stalled: %s\n",
                read.lateMs, stalled.lateMs, read.lateMs > 0 ? stalled.lateMs / read.lateMs : 0.0,
                stalled.stalled ? "yes" : "NO");
    return failures > 0 ? 1 : 0;
}
