// Driving: how soon the robot hears of what the operator does, and how steadily it keeps hearing
// it. The real window (shown offscreen, active, "Drive" on) sends to a loopback socket that a
// thread of its own reads, taking the time each datagram arrives there.
//
// 1. Keys: a key press (Up) and its release sent to the focused widget from the GUI thread with
//    QApplication::sendEvent, as QTest does, the time taken right before; until the set-points,
//    and the stop set-points, arrive. Beside it, interleaved in the same run, a bare QUdpSocket
//    send from the same thread to the same socket.
// 2. Gamepad: a virtual gamepad (SDL) moved from another thread, each move at a random point of
//    the window's poll cycle: the dead-man pressed, the stick moved, the dead-man let go; until
//    the set-points, the new set-points and the stop arrive. Beside it, in the same run and the
//    same way, a bare QTimer at the window's poll period that pumps SDL's events, reads the
//    stick and the shoulder buttons and sends a datagram through a bare QUdpSocket when they
//    changed.
// 3. Steady rate: a key held for 10 s at the default period, the window idle and while a
//    sender thread pushes 10,000 one-frame telemetry datagrams a second to its listen port;
//    the intervals between the set-points arriving. Beside it a bare 100 ms QTimer sending
//    through a bare QUdpSocket.
// While delays are measured (1 and 2) the steady rate is put off by an hour, so that every
// datagram the robot gets answers one event.
#include "harness/event_wait.h"
#include "harness/offscreen.h"
#include "harness/virtual_gamepad.h"
#include "links/gamepad_link.h"
#include "session/motion_control.h"
#include "support/bench_window.h"
#include "support/frame_text.h"
#include "support/lateness_probe.h"
#include "support/loopback_receiver.h"
#include "support/loopback_sender.h"
#include "support/stats.h"

#include "ui_fmain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using torvane::bench::BenchWindow;
using torvane::bench::LatenessProbe;
using torvane::bench::LoopbackReceiver;
using torvane::bench::LoopbackSender;
using torvane::bench::Summary;
using torvane::harness::VirtualGamepad;
using Clock = std::chrono::steady_clock;

// What the robot gets with the design fields (top speeds 1500, accelerations 100).
constexpr std::string_view kForward = "S006405DCS016405DC";
constexpr std::string_view kStop = "S00FF0000S01FF0000";

constexpr int kKeyPresses = 1000;
constexpr int kPadCycles = 1000; // each: dead-man pressed, stick moved, dead-man let go
// The window's poll period while a controller is open (fmain.cpp).
constexpr std::chrono::milliseconds kWindowPollInterval{4};
// A datagram that has not arrived by then ends the trial as incomplete.
constexpr auto kArrivalLimit = 1s;
// Puts the steady rate off, so that only the sends answering an event arrive.
constexpr auto kNoSteadySends = std::chrono::hours(1);
// Between key events the GUI thread idles for 1 to 3 ms, so the robot's thread is asleep in its
// read when the next datagram comes, as it would be.
constexpr int kMinPauseMs = 1;
constexpr int kMaxPauseMs = 3;

constexpr auto kHold = 10s;
constexpr double kTelemetryPerSecond = 10'000;
// The telemetry runs this long before the key goes down and after it comes up.
constexpr auto kLoadLead = 300ms;
constexpr auto kLoadTail = 300ms;
constexpr double kSteadyTolerance = 0.10;

// Stick positions (SDL's raw axis): full ahead, and half ahead.
constexpr Sint16 kStickFull = -32768;
constexpr Sint16 kStickHalf = -16384;

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The window, every send of it aimed at `robot`, shown, active and with "Drive" on.
bool StartDriving(BenchWindow& window, const LoopbackReceiver& robot) {
    window.Controls().EditUDPIP->setText(QStringLiteral("127.0.0.1"));
    window.Controls().EditUDPSendPort->setText(QString::number(robot.Port()));
    torvane::TFMain& w = window.Window();
    w.activateWindow();
    if (!torvane::harness::WaitUntil([&] { return w.isActiveWindow(); })) {
        std::printf("the window did not become active\n");
        return false;
    }
    window.Controls().BDrive->click();
    if (!window.Controls().BDrive->isChecked() ||
        QApplication::focusWidget() != window.Controls().BDrive) {
        std::printf("Drive did not turn on with the focus on it\n");
        return false;
    }
    return true;
}

// Waits on the event loop for datagram number `index`.
std::optional<LoopbackReceiver::Arrival> AwaitArrival(const LoopbackReceiver& robot,
                                                      std::int64_t index) {
    if (!torvane::harness::WaitUntil([&] { return robot.Count() > index; }, kArrivalLimit))
        return std::nullopt;
    return robot.At(index);
}

struct Outcome {
    bool complete = false; // every event's datagram arrived
    int wrong = 0;         // datagrams that were not what the event should send
    std::size_t errors = 0;
};

// ---- 1. Keys ----

struct KeyTrial {
    std::vector<double> bare, press, release;
    Outcome outcome;
};

KeyTrial MeasureKeys() {
    KeyTrial trial;
    LoopbackReceiver robot;
    BenchWindow window;
    if (robot.Failed() || !StartDriving(window, robot))
        return trial;
    window.Window().Motion().SetInterval(kNoSteadySends);

    QUdpSocket bare;
    const QByteArray barePayload(static_cast<qsizetype>(kForward.size()), 'R');
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(kMinPauseMs, kMaxPauseMs);
    std::int64_t next = robot.Count();
    // Pauses, takes the time, sends, and waits for the datagram; false if it never came.
    const auto timed = [&](const std::function<void()>& send, std::string_view expected,
                           std::vector<double>& delays) {
        torvane::harness::ProcessEventsFor(std::chrono::milliseconds(pause(random)));
        const auto sent = Clock::now();
        send();
        const auto arrival = AwaitArrival(robot, next);
        if (!arrival)
            return false;
        ++next;
        if (!expected.empty() && arrival->payload != expected)
            ++trial.outcome.wrong;
        delays.push_back(Ms(arrival->time - sent));
        return true;
    };
    const auto sendBare = [&] {
        bare.writeDatagram(barePayload, QHostAddress::LocalHost, robot.Port());
    };

    bool complete = true;
    for (int i = 0; i < kKeyPresses && complete; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        complete = timed(sendBare, {}, trial.bare) &&
                   timed([&] { QApplication::sendEvent(focus, &press); }, kForward, trial.press) &&
                   timed(sendBare, {}, trial.bare) &&
                   timed([&] { QApplication::sendEvent(focus, &release); }, kStop, trial.release);
    }
    trial.outcome.complete = complete;
    trial.outcome.errors = window.Errors().size();
    return trial;
}

// ---- 2. Gamepad ----

enum class PadEvent { DeadManPressed, StickMoved, DeadManReleased };

PadEvent EventOf(int k) {
    return static_cast<PadEvent>(k % 3);
}

// The stick's position after cycle `cycle`'s move: full and half ahead in turn.
Sint16 StickAfter(int cycle) {
    return cycle % 2 == 0 ? kStickFull : kStickHalf;
}

// Moves the pad from its own thread: each event once the datagram of the one before it arrived,
// after a random pause of up to two poll periods (a random point of the poll cycle).
class Mover {
public:
    Mover(VirtualGamepad& pad, const LoopbackReceiver& robot)
        : pad_(pad), robot_(robot), first_(robot.Count()), sent_(3 * kPadCycles),
          thread_([this] { Run(); }) {}
    ~Mover() { thread_.join(); }
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;

    std::int64_t First() const { return first_; }
    bool Done() const { return done_.load(); }
    bool GaveUp() const { return gaveUp_.load(); }
    // When event k was made; valid once Done().
    Clock::time_point Sent(int k) const { return sent_[static_cast<std::size_t>(k)]; }

private:
    void Run() {
        std::mt19937 random(54321);
        std::uniform_int_distribution<long> pause(
            0, std::chrono::microseconds(2 * kWindowPollInterval).count());
        for (int k = 0; k < 3 * kPadCycles && !gaveUp_; ++k) {
            gaveUp_ = !WaitForArrivals(k);
            if (gaveUp_)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            sent_[static_cast<std::size_t>(k)] = Clock::now();
            switch (EventOf(k)) {
            case PadEvent::DeadManPressed:
                pad_.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
                break;
            case PadEvent::StickMoved:
                pad_.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, StickAfter(k / 3));
                break;
            case PadEvent::DeadManReleased:
                pad_.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
                break;
            }
        }
        gaveUp_ = gaveUp_ || !WaitForArrivals(3 * kPadCycles);
        done_ = true;
    }

    bool WaitForArrivals(int count) const {
        const auto giveUp = Clock::now() + kArrivalLimit;
        while (robot_.Count() - first_ < count) {
            if (Clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(50us);
        }
        return true;
    }

    VirtualGamepad& pad_;
    const LoopbackReceiver& robot_;
    const std::int64_t first_;
    std::vector<Clock::time_point> sent_;
    std::atomic<bool> done_{false};
    std::atomic<bool> gaveUp_{false};
    std::thread thread_;
};

struct PadTrial {
    std::vector<double> press, move, release;
    Outcome outcome;
};

// Whether datagram `payload` is what pad event k sends, `previous` being the one before it: the
// stop for a let-go; set-points for a press; for a move, new set-points, full ahead when the stick
// went full ahead.
bool PadDatagramRight(int k, std::string_view payload, std::string_view previous) {
    switch (EventOf(k)) {
    case PadEvent::DeadManPressed:
        return payload != kStop;
    case PadEvent::StickMoved:
        return payload != kStop && payload != previous &&
               (StickAfter(k / 3) == kStickFull) == (payload == kForward);
    case PadEvent::DeadManReleased:
        return payload == kStop;
    }
    return false;
}

// Runs the mover against the event loop and sorts the delays by event. With `check`, what
// arrived is checked against what each event should send.
PadTrial RunMover(VirtualGamepad& pad, const LoopbackReceiver& robot, bool check) {
    PadTrial trial;
    Mover mover(pad, robot);
    // The mover gives up by itself once a datagram is overdue.
    torvane::harness::WaitUntil([&] { return mover.Done(); },
                                3 * kPadCycles * (2 * kWindowPollInterval + kArrivalLimit));
    if (!mover.Done() || mover.GaveUp())
        return trial;
    const std::vector<LoopbackReceiver::Arrival> arrivals = robot.Since(mover.First());
    std::vector<double>* const delays[] = {&trial.press, &trial.move, &trial.release};
    for (int k = 0; k < 3 * kPadCycles; ++k) {
        const auto& arrival = arrivals[static_cast<std::size_t>(k)];
        delays[k % 3]->push_back(Ms(arrival.time - mover.Sent(k)));
        const std::string_view previous =
            k > 0 ? std::string_view(arrivals[static_cast<std::size_t>(k) - 1].payload) : "";
        if (check && !PadDatagramRight(k, arrival.payload, previous))
            ++trial.outcome.wrong;
    }
    trial.outcome.complete = true;
    return trial;
}

// The reference: SDL's events pumped at the window's poll period by a plain timer, and a
// datagram sent through a bare socket whenever the stick or a shoulder button changed.
PadTrial MeasureBarePad() {
    LoopbackReceiver robot;
    VirtualGamepad pad("Torvane bench pad");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (robot.Failed() || !pad.Plugged() || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::printf("bare: no controller (%s)\n", pad.Error().c_str());
        return {};
    }
    PadTrial trial;
    if (SDL_GameController* controller = SDL_GameControllerOpen(0)) {
        QUdpSocket bare;
        const QByteArray payload(static_cast<qsizetype>(kForward.size()), 'R');
        Sint16 lastY = 0;
        bool lastHeld = false;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            const Sint16 y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
            const bool held =
                SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_LEFTSHOULDER) != 0 ||
                SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) != 0;
            if (y != lastY || held != lastHeld)
                bare.writeDatagram(payload, QHostAddress::LocalHost, robot.Port());
            lastY = y;
            lastHeld = held;
        });
        timer.start(kWindowPollInterval);
        trial = RunMover(pad, robot, false);
        SDL_GameControllerClose(controller);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return trial;
}

PadTrial MeasureWindowPad(std::chrono::milliseconds& pollInterval) {
    LoopbackReceiver robot;
    BenchWindow window;
    if (robot.Failed() || !StartDriving(window, robot))
        return {};
    window.Window().Motion().SetInterval(kNoSteadySends);
    VirtualGamepad pad("Torvane bench pad");
    torvane::GamepadLink& link = window.Window().Gamepad();
    // The window notices a controller plugged in at its slow poll, once a second.
    if (!pad.Plugged() ||
        !torvane::harness::WaitUntil([&] { return link.State().connected; }, 5s)) {
        std::printf("window: no controller (%s)\n", pad.Error().c_str());
        return {};
    }
    pollInterval = link.PollInterval();
    PadTrial trial = RunMover(pad, robot, true);
    trial.outcome.errors = window.Errors().size();
    return trial;
}

// ---- 3. Steady rate ----

struct SteadyTrial {
    std::vector<double> intervalsMs; // between set-points arriving, in order
    std::int64_t telemetrySent = 0;
    std::int64_t telemetryApplied = 0;
    double maxLatenessMs = 0;
    Outcome outcome;
};

std::vector<double> Intervals(const std::vector<LoopbackReceiver::Arrival>& arrivals) {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        intervals.push_back(Ms(arrivals[i].time - arrivals[i - 1].time));
    return intervals;
}

// One datagram, one frame: motor 0 and battery in turn, each carrying the datagram's number.
std::string_view OneFrame(std::string& buffer, std::int64_t i) {
    buffer.clear();
    torvane::bench::AppendFrame(buffer, i % 2 == 0 ? 'M' : 'V', static_cast<std::uint32_t>(i));
    return buffer;
}

SteadyTrial MeasureBareSteady() {
    SteadyTrial trial;
    LoopbackReceiver robot;
    if (robot.Failed())
        return trial;
    QUdpSocket bare;
    const QByteArray payload(kForward.data(), static_cast<qsizetype>(kForward.size()));
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     [&] { bare.writeDatagram(payload, QHostAddress::LocalHost, robot.Port()); });
    LatenessProbe probe;
    probe.Start();
    const std::int64_t first = robot.Count();
    bare.writeDatagram(payload, QHostAddress::LocalHost, robot.Port());
    timer.start(torvane::MotionControl::kDefaultInterval);
    torvane::harness::ProcessEventsFor(kHold);
    timer.stop();
    probe.Stop();
    torvane::harness::ProcessEventsFor(kLoadTail);
    trial.intervalsMs = Intervals(robot.Since(first));
    trial.maxLatenessMs = probe.MaxLatenessMs();
    trial.outcome.complete = true;
    return trial;
}

SteadyTrial MeasureWindowSteady(double telemetryPerSecond, bool rawDebug) {
    SteadyTrial trial;
    LoopbackReceiver robot;
    BenchWindow window;
    window.Controls().CBRawDebug->setChecked(rawDebug);
    if (robot.Failed() || !StartDriving(window, robot))
        return trial;
    const std::uint64_t handledBefore = window.Window().FramesHandled();

    std::unique_ptr<LoopbackSender> telemetry;
    std::string buffer;
    if (telemetryPerSecond > 0) {
        LoopbackSender::Plan plan;
        plan.port = window.ListenPort();
        plan.ratePerSecond = telemetryPerSecond;
        plan.duration = std::chrono::duration_cast<std::chrono::milliseconds>(kLoadLead + kHold +
                                                                              2 * kLoadTail);
        plan.maxDatagrams = static_cast<std::int64_t>(
            telemetryPerSecond * std::chrono::duration<double>(plan.duration).count() * 2);
        plan.payload = [&buffer](std::int64_t i) { return OneFrame(buffer, i); };
        telemetry = std::make_unique<LoopbackSender>(plan);
    }
    torvane::harness::ProcessEventsFor(kLoadLead);

    LatenessProbe probe;
    probe.Start();
    const std::int64_t first = robot.Count();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    torvane::harness::ProcessEventsFor(kHold);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    const bool stopped = torvane::harness::WaitUntil(
        [&] {
            const std::int64_t count = robot.Count();
            return count > first && robot.At(count - 1).payload == kStop;
        },
        kArrivalLimit);
    probe.Stop();
    trial.maxLatenessMs = probe.MaxLatenessMs();

    std::vector<LoopbackReceiver::Arrival> arrivals = robot.Since(first);
    if (stopped)
        arrivals.pop_back();
    for (const auto& arrival : arrivals)
        trial.outcome.wrong += arrival.payload == kForward ? 0 : 1;
    trial.intervalsMs = Intervals(arrivals);

    if (telemetry) {
        torvane::harness::WaitUntil([&] { return telemetry->Finished(); }, 2 * kHold);
        torvane::harness::ProcessEventsFor(kLoadTail); // what is still queued is applied
        trial.telemetrySent = telemetry->Sent();
        trial.outcome.complete = !telemetry->Failed();
    } else {
        trial.outcome.complete = true;
    }
    trial.telemetryApplied =
        static_cast<std::int64_t>(window.Window().FramesHandled() - handledBefore);
    trial.outcome.complete = trial.outcome.complete && stopped;
    trial.outcome.errors = window.Errors().size();
    return trial;
}

// ---- Output ----

int Failures(const char* what, const Outcome& outcome) {
    int failures = 0;
    if (!outcome.complete) {
        std::printf("%s: incomplete, a datagram did not arrive within %lld ms\n", what,
                    static_cast<long long>(std::chrono::milliseconds(kArrivalLimit).count()));
        ++failures;
    }
    if (outcome.wrong > 0) {
        std::printf("%s: %d datagram(s) were not what the event sends\n", what, outcome.wrong);
        ++failures;
    }
    if (outcome.errors > 0) {
        std::printf("%s: the window raised %zu error dialog(s)\n", what, outcome.errors);
        ++failures;
    }
    return failures;
}

void PrintDelayHeader() {
    std::printf("%-34s %6s %10s %10s %10s %12s %10s\n", "event to datagram", "timed", "median ms",
                "p99 ms", "max ms", "median/bare", "p99/bare");
}

void PrintDelayRow(const char* what, const std::vector<double>& delays, const Summary& bare) {
    const Summary s = torvane::bench::Summarize(delays);
    std::printf("%-34s %6zu %10.3f %10.3f %10.3f %12.2f %10.2f\n", what, s.count, s.median, s.p99,
                s.max, bare.median > 0 ? s.median / bare.median : 0.0,
                bare.p99 > 0 ? s.p99 / bare.p99 : 0.0);
    std::fflush(stdout);
}

void PrintSteadyRow(const char* what, const SteadyTrial& trial) {
    const std::vector<double>& intervals = trial.intervalsMs;
    double total = 0;
    int within = 0;
    const double period =
        std::chrono::duration<double, std::milli>(torvane::MotionControl::kDefaultInterval).count();
    for (const double interval : intervals) {
        total += interval;
        within += std::abs(interval - period) <= kSteadyTolerance * period ? 1 : 0;
    }
    const auto [least, most] = std::minmax_element(intervals.begin(), intervals.end());
    const double count = static_cast<double>(intervals.size());
    char telemetry[48] = "-";
    if (trial.telemetrySent > 0)
        std::snprintf(telemetry, sizeof telemetry, "%lld/%lld",
                      static_cast<long long>(trial.telemetryApplied),
                      static_cast<long long>(trial.telemetrySent));
    std::printf("%-34s %9zu %9.3f %9.1f %9.1f %9.1f %9.1f%% %9.1f %19s\n", what, intervals.size(),
                total > 0 ? count / total * 1000 : 0.0, total > 0 ? total / count : 0.0,
                intervals.empty() ? 0.0 : *least, intervals.empty() ? 0.0 : *most,
                count > 0 ? within / count * 100 : 0.0, trial.maxLatenessMs, telemetry);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    torvane::harness::UseOffscreenUnlessChosen();
    QApplication application(argc, argv);
    int failures = 0;
    std::printf("Driving: the window (offscreen, active, Drive on) to a robot socket read by a "
                "thread of its own; load average %s\n",
                LoadAverage().c_str());

    std::printf("\n1. Keys: %d presses and releases of Up (sendEvent from the GUI thread), bare "
                "QUdpSocket sends interleaved\n",
                kKeyPresses);
    PrintDelayHeader();
    const KeyTrial keys = MeasureKeys();
    const Summary keysBare = torvane::bench::Summarize(keys.bare);
    PrintDelayRow("bare QUdpSocket send", keys.bare, keysBare);
    PrintDelayRow("key press to set-points", keys.press, keysBare);
    PrintDelayRow("key release to stop", keys.release, keysBare);
    failures += Failures("keys", keys.outcome);

    std::printf("\n2. Gamepad: %d cycles of dead-man pressed, stick moved, dead-man let go (SDL "
                "virtual joystick, another thread, random points of the poll cycle)\n",
                kPadCycles);
    PrintDelayHeader();
    const PadTrial padBare = MeasureBarePad();
    const Summary moveBare = torvane::bench::Summarize(padBare.move);
    const Summary releaseBare = torvane::bench::Summarize(padBare.release);
    const Summary pressBare = torvane::bench::Summarize(padBare.press);
    PrintDelayRow("bare timer: dead-man pressed", padBare.press, pressBare);
    PrintDelayRow("bare timer: stick moved", padBare.move, moveBare);
    PrintDelayRow("bare timer: dead-man let go", padBare.release, releaseBare);
    failures += Failures("bare gamepad", padBare.outcome);
    std::chrono::milliseconds pollInterval{0};
    const PadTrial pad = MeasureWindowPad(pollInterval);
    PrintDelayRow("dead-man pressed to set-points", pad.press, pressBare);
    PrintDelayRow("stick moved to set-points", pad.move, moveBare);
    PrintDelayRow("dead-man let go to stop", pad.release, releaseBare);
    std::printf("poll period: bare timer %lld ms, window %lld ms\n",
                static_cast<long long>(kWindowPollInterval.count()),
                static_cast<long long>(pollInterval.count()));
    failures += Failures("gamepad", pad.outcome);

    std::printf("\n3. Steady rate: Up held for %lld s, period %lld ms; intervals between "
                "set-points arriving\n",
                static_cast<long long>(std::chrono::seconds(kHold).count()),
                static_cast<long long>(torvane::MotionControl::kDefaultInterval.count()));
    std::printf("%-34s %9s %9s %9s %9s %9s %10s %9s %19s\n", "sender", "intervals", "rate/s",
                "mean ms", "min ms", "max ms", "within 10%", "late ms", "telemetry applied");
    const SteadyTrial bareSteady = MeasureBareSteady();
    PrintSteadyRow("bare 100 ms timer, idle", bareSteady);
    failures += Failures("bare timer", bareSteady.outcome);
    struct Load {
        const char* name;
        double telemetryPerSecond;
        bool rawDebug;
    };
    constexpr std::array<Load, 3> kLoads = {{
        {"window, idle", 0, false},
        {"window, 10,000/s, Raw Debug off", kTelemetryPerSecond, false},
        {"window, 10,000/s, Raw Debug on", kTelemetryPerSecond, true},
    }};
    for (const auto& [name, rate, rawDebug] : kLoads) {
        const SteadyTrial trial = MeasureWindowSteady(rate, rawDebug);
        PrintSteadyRow(name, trial);
        failures += Failures(name, trial.outcome);
    }
    std::printf("late ms: worst lateness of a 10 ms timer in the GUI thread while the key was "
                "held; telemetry: frames applied / datagrams sent\n");
    std::printf("load average at end: %s\n", LoadAverage().c_str());
    return failures > 0 ? 1 : 0;
}
