// Gamepad link: a stick move on a virtual gamepad (SDL_JoystickSetVirtualAxis, from a thread of
// its own, as a device would move it) to GamepadLink::StateChanged in the GUI thread, at several
// polling periods. Each move waits for the last one to arrive and then for a random time of up
// to two periods, so it falls at a random point of the polling cycle, as a hand's would. Beside
// it, in the same run and the same way, a bare QTimer at the default period that only pumps
// SDL's events and reads the axis. Then the GUI thread's and the process's CPU time per second,
// the stick held still: an idle event loop without the link, an empty timer at each period
// (the cost of waking up alone), the link with no controller, and with one at each period.
#include "harness/event_wait.h"
#include "harness/virtual_gamepad.h"
#include "links/gamepad_link.h"
#include "support/stats.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using torvane::GamepadLink;
using torvane::GamepadState;
using torvane::bench::Summary;
using torvane::harness::VirtualGamepad;
using Clock = std::chrono::steady_clock;

constexpr int kMoves = 1000;
// The axis value of move i is kFirstValue + i, so the GUI thread tells which move it sees.
constexpr int kFirstValue = 1000;
constexpr double kAxisFullScale = 32767.0;
// A move that has not arrived by then counts as lost; the next one goes ahead.
constexpr auto kArrivalLimit = 1s;
constexpr auto kCpuPeriod = 3s;
const std::vector<std::chrono::milliseconds> kLinkIntervals{10ms, 4ms, 2ms, 1ms};

// Send and arrival time of each move.
class Moves {
public:
    Moves() : sent_(kMoves), arrived_(kMoves) {}

    // From the GUI thread: the stick shows `x`.
    void NoteShown(double x) {
        const long move = std::lround(x * kAxisFullScale) - kFirstValue;
        if (move < 0 || move >= kMoves || arrived_[move] != Clock::time_point{})
            return;
        arrived_[move] = Clock::now();
        arrivedCount_ = static_cast<int>(move) + 1;
    }

    // The mover: each move once the one before it arrived (or was given up), after a random
    // pause of up to `spread`.
    void Run(VirtualGamepad& pad, std::chrono::microseconds spread) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<long> pause(0, spread.count());
        for (int i = 0; i < kMoves; ++i) {
            const auto giveUp = Clock::now() + kArrivalLimit;
            while (arrivedCount_.load() < i && Clock::now() < giveUp)
                std::this_thread::sleep_for(100us);
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            sent_[i] = Clock::now();
            pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(kFirstValue + i));
        }
        done_ = true;
    }

    bool Finished() const { return done_.load() && arrivedCount_.load() == kMoves; }
    bool MoverDone() const { return done_.load(); }

    int Lost() const {
        int lost = 0;
        for (const auto& time : arrived_)
            lost += time == Clock::time_point{} ? 1 : 0;
        return lost;
    }

    Summary DelaysMs() const {
        std::vector<double> delays;
        for (int i = 0; i < kMoves; ++i) {
            if (arrived_[i] != Clock::time_point{})
                delays.push_back(
                    std::chrono::duration<double, std::milli>(arrived_[i] - sent_[i]).count());
        }
        return torvane::bench::Summarize(std::move(delays));
    }

private:
    std::vector<Clock::time_point> sent_;
    std::vector<Clock::time_point> arrived_;
    std::atomic<int> arrivedCount_{0};
    std::atomic<bool> done_{false};
};

// Runs the mover against the event loop until every move arrived or the mover gave up.
void Drive(VirtualGamepad& pad, Moves& moves, std::chrono::milliseconds interval) {
    std::thread mover([&] { moves.Run(pad, 2 * interval); });
    const auto limit = kMoves * (3 * interval + kArrivalLimit);
    torvane::harness::WaitUntil([&] { return moves.Finished(); },
                                std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    // The mover stops by itself once every move is sent, arrived or not.
    torvane::harness::WaitUntil([&] { return moves.MoverDone(); }, kMoves * kArrivalLimit);
    mover.join();
}

struct Trial {
    Summary delays;
    int lost = kMoves;
};

Trial MeasureLink(std::chrono::milliseconds interval) {
    VirtualGamepad pad("Torvane bench pad");
    GamepadLink link;
    link.SetPollIntervals(interval, GamepadLink::kDefaultSlowInterval);
    if (!pad.Plugged() || !link.Start() || !link.State().connected) {
        std::printf("link: no controller (%s%s)\n", pad.Error().c_str(),
                    qPrintable(link.LastError()));
        return {};
    }
    Moves moves;
    QObject::connect(&link, &GamepadLink::StateChanged, &link,
                     [&](const GamepadState& state) { moves.NoteShown(state.x); });
    Drive(pad, moves, interval);
    return {moves.DelaysMs(), moves.Lost()};
}

// The reference: SDL's events pumped and the axis read by a plain timer, nothing else.
Trial MeasureBare(std::chrono::milliseconds interval) {
    VirtualGamepad pad("Torvane bench pad");
    if (!pad.Plugged() || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::printf("bare: no controller (%s)\n", pad.Error().c_str());
        return {};
    }
    SDL_GameController* controller = SDL_GameControllerOpen(0);
    Trial trial;
    if (controller != nullptr) {
        Moves moves;
        Sint16 last = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            const Sint16 x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
            if (x != last)
                moves.NoteShown(x / kAxisFullScale);
            last = x;
        });
        timer.start(interval);
        Drive(pad, moves, interval);
        trial = {moves.DelaysMs(), moves.Lost()};
        SDL_GameControllerClose(controller);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return trial;
}

std::chrono::nanoseconds CpuTime(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

long VoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// CPU time per second of the GUI thread and the whole process, and the GUI thread's wake-ups
// per second, while the event loop runs for kCpuPeriod.
void PrintCpu(const char* what) {
    const auto thread = CpuTime(CLOCK_THREAD_CPUTIME_ID);
    const auto process = CpuTime(CLOCK_PROCESS_CPUTIME_ID);
    const long switches = VoluntarySwitches();
    torvane::harness::ProcessEventsFor(kCpuPeriod);
    const double seconds = std::chrono::duration<double>(kCpuPeriod).count();
    const auto perSecondUs = [&](std::chrono::nanoseconds used) {
        return std::chrono::duration<double, std::micro>(used).count() / seconds;
    };
    std::printf("%-34s %14.1f %15.1f %11.1f\n", what,
                perSecondUs(CpuTime(CLOCK_THREAD_CPUTIME_ID) - thread),
                perSecondUs(CpuTime(CLOCK_PROCESS_CPUTIME_ID) - process),
                static_cast<double>(VoluntarySwitches() - switches) / seconds);
}

void PrintRow(const char* receiver, long long intervalMs, const Trial& trial) {
    std::printf("%-20s %9lld %6zu %5d %10.3f %10.3f %10.3f\n", receiver, intervalMs,
                trial.delays.count, trial.lost, trial.delays.median, trial.delays.p99,
                trial.delays.max);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    int failures = 0;

    std::printf("Gamepad stick move (SDL virtual joystick, another thread) to StateChanged: %d "
                "moves, each at a random point of the polling cycle\n",
                kMoves);
    std::printf("%-20s %9s %6s %5s %10s %10s %10s\n", "receiver", "period ms", "timed", "lost",
                "median ms", "p99 ms", "max ms");
    const Trial bare = MeasureBare(GamepadLink::kDefaultFastInterval);
    PrintRow("bare timer + SDL", GamepadLink::kDefaultFastInterval.count(), bare);
    failures += bare.lost > 0 ? 1 : 0;
    for (const auto interval : kLinkIntervals) {
        const Trial trial = MeasureLink(interval);
        PrintRow("GamepadLink", interval.count(), trial);
        failures += trial.lost > 0 ? 1 : 0;
    }

    std::printf("\nCPU time per second, stick held still, over %lld s\n",
                static_cast<long long>(std::chrono::seconds(kCpuPeriod).count()));
    std::printf("%-34s %14s %15s %11s\n", "", "GUI thread us", "process us", "wake-ups/s");
    PrintCpu("idle event loop, no link");
    for (const auto interval : kLinkIntervals) {
        QTimer empty;
        empty.setTimerType(Qt::PreciseTimer);
        QObject::connect(&empty, &QTimer::timeout, &empty, [] {});
        empty.start(interval);
        char what[64];
        std::snprintf(what, sizeof what, "empty timer, %lld ms period",
                      static_cast<long long>(interval.count()));
        PrintCpu(what);
    }
    {
        GamepadLink link;
        if (!link.Start()) {
            std::printf("link did not start: %s\n", qPrintable(link.LastError()));
            return 1;
        }
        PrintCpu("link, no controller");
        VirtualGamepad pad("Torvane bench pad");
        for (const auto interval : kLinkIntervals) {
            link.SetPollIntervals(interval, GamepadLink::kDefaultSlowInterval);
            if (!torvane::harness::WaitUntil([&] { return link.State().connected; })) {
                std::printf("the link did not see the controller\n");
                return 1;
            }
            char what[64];
            std::snprintf(what, sizeof what, "link, controller, %lld ms period",
                          static_cast<long long>(interval.count()));
            PrintCpu(what);
        }
    }
    if (failures > 0)
        std::printf("%d trial(s) lost moves\n", failures);
    return failures > 0 ? 1 : 0;
}
