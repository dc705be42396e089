// Start-up: from process start (fork) to the window shown, and peak memory, for the console
// executable, for a bare QApplication with an empty QMainWindow, and for that window with one
// label, started alternately in the same run under an X server (scripts/bench.sh runs this under
// Xvfb with a black root). "Shown" is seen from outside, by another X client: the top-level window
// of that process is mapped, and then its first frame has been drawn into it. Peak memory is VmHWM
// when shown, and the whole life's maximum resident set (ru_maxrss) after the window was closed by
// its close box.
#include "support/stats.h"
#include "support/x_window_watch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using torvane::bench::XWindowWatch;
namespace fs = std::filesystem;

// Measured starts of each program, after one warm-up each: a multiple of three, so that each
// program starts as often first, second and third in a round (see main).
constexpr int kRuns = 60;
constexpr auto kShowLimit = 10s;
constexpr auto kExitLimit = 5s;
constexpr double kKiBPerMB = 1024.0;

struct Start {
    double mappedMs = 0;
    double drawnMs = 0;
    double hwmAtShownMB = 0;
    double maxRssMB = 0;
    bool clean = false; // shown, closed by its close box, exit code 0
};

// The peak resident set so far, in KiB, from /proc/<pid>/status.
long VmHwmKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

pid_t Spawn(const std::string& program, const fs::path& workDir) {
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (::chdir(workDir.c_str()) != 0)
        ::_exit(126);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

// Waits for the process to end; kills it if it will not. Returns whether it exited with 0.
bool Reap(pid_t pid, rusage& usage) {
    const auto deadline = std::chrono::steady_clock::now() + kExitLimit;
    int status = 0;
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Start StartOnce(XWindowWatch& watch, const std::string& program, const fs::path& workDir) {
    Start start;
    const auto begin = XWindowWatch::Clock::now();
    const pid_t pid = Spawn(program, workDir);
    const auto shown = watch.WaitForWindow(pid, kShowLimit);
    if (shown) {
        start.hwmAtShownMB = static_cast<double>(VmHwmKiB(pid)) / kKiBPerMB;
        start.mappedMs = std::chrono::duration<double, std::milli>(shown->mapped - begin).count();
        start.drawnMs = std::chrono::duration<double, std::milli>(shown->drawn - begin).count();
        watch.RequestClose(shown->window);
    } else {
        ::kill(pid, SIGTERM);
    }
    rusage usage{};
    start.clean = Reap(pid, usage) && shown.has_value();
    start.maxRssMB = static_cast<double>(usage.ru_maxrss) / kKiBPerMB;
    return start;
}

// A UDP port on loopback that this process holds, so the console's sends could only land here.
int HoldLoopbackPort(int& port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

void WriteConfig(const fs::path& dir, int sendPort) {
    std::ofstream config(dir / "config.ini");
    config << "[Main]\nEditUDPIP_Text=127.0.0.1\nEditUDPSendPort_Text=" << sendPort
           << "\nEditUDPPort_Text=0\n";
}

bool ConfigStillAimsAtLoopback(const fs::path& dir) {
    std::ifstream config(dir / "config.ini");
    std::stringstream text;
    text << config.rdbuf();
    return text.str().find("EditUDPIP_Text=127.0.0.1") != std::string::npos;
}

struct Series {
    std::vector<double> mapped, drawn, hwm, rss;
    int clean = 0;
    void Add(const Start& s) {
        mapped.push_back(s.mappedMs);
        drawn.push_back(s.drawnMs);
        hwm.push_back(s.hwmAtShownMB);
        rss.push_back(s.maxRssMB);
        clean += s.clean ? 1 : 0;
    }
};

void PrintRow(const char* name, const Series& s) {
    using torvane::bench::Summarize;
    const auto mapped = Summarize(s.mapped), drawn = Summarize(s.drawn), hwm = Summarize(s.hwm),
               rss = Summarize(s.rss);
    std::printf("%-10s %4d/%-4zu %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f\n", name, s.clean,
                s.drawn.size(), mapped.median, mapped.max, drawn.median, drawn.max, hwm.median,
                hwm.max, rss.median, rss.max);
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string console = argc > 1 ? argv[1] : TORVANE_EXECUTABLE;
    const std::string bare = argc > 2 ? argv[2] : BARE_WINDOW_EXECUTABLE;
    const std::string labelled = argc > 3 ? argv[3] : LABELLED_WINDOW_EXECUTABLE;
    try {
        XWindowWatch watch;
        int sendPort = 0;
        const int sink = HoldLoopbackPort(sendPort);
        const fs::path workDir =
            fs::temp_directory_path() / ("torvane-startup-" + std::to_string(::getpid()));
        fs::create_directories(workDir);

        Series consoleSeries, bareSeries, labelledSeries;
        struct Program {
            const std::string* path;
            Series* series;
        };
        std::array<Program, 3> round = {
            {{&console, &consoleSeries}, {&bare, &bareSeries}, {&labelled, &labelledSeries}}};
        bool configKept = true;
        for (int run = -1; run < kRuns; ++run) { // run -1 warms the file cache, not counted
            // A start depends on its place in the round: in a fixed order the first program of a
            // round came out some 8 ms slower than the same program started third. The order
            // turns by one each round.
            if (run > 0)
                std::rotate(round.begin(), round.begin() + 1, round.end());
            for (const Program& program : round) {
                WriteConfig(workDir, sendPort);
                const Start start = StartOnce(watch, *program.path, workDir);
                if (program.series == &consoleSeries)
                    configKept = configKept && ConfigStillAimsAtLoopback(workDir);
                if (run >= 0)
                    program.series->Add(start);
            }
        }
        fs::remove_all(workDir);
        ::close(sink);

        std::printf(
            "Start-up under X (Xvfb): process start to window mapped and to first frame drawn; "
            "memory in MiB\n");
        std::printf("%-10s %9s %8s %8s %8s %8s %8s %8s %8s %8s\n", "program", "clean", "map med",
                    "map max", "draw med", "draw max", "HWM med", "HWM max", "RSS med", "RSS max");
        PrintRow("torvane", consoleSeries);
        PrintRow("bare", bareSeries);
        PrintRow("one label", labelledSeries);
        using torvane::bench::Summarize;
        std::printf(
            "ratio torvane/bare (medians): drawn %.2f, VmHWM at shown %.2f, peak RSS %.2f\n",
            Summarize(consoleSeries.drawn).median / Summarize(bareSeries.drawn).median,
            Summarize(consoleSeries.hwm).median / Summarize(bareSeries.hwm).median,
            Summarize(consoleSeries.rss).median / Summarize(bareSeries.rss).median);
        std::printf("ratio one label/bare (medians): drawn %.2f; torvane/one label: drawn %.2f\n",
                    Summarize(labelledSeries.drawn).median / Summarize(bareSeries.drawn).median,
                    Summarize(consoleSeries.drawn).median / Summarize(labelledSeries.drawn).median);
        std::printf("HWM: VmHWM when first drawn; RSS: ru_maxrss over the whole life, closed by "
                    "its close box\n");
        if (!configKept)
            std::printf("the console's config.ini lost its loopback target\n");
        return consoleSeries.clean == kRuns && bareSeries.clean == kRuns &&
                       labelledSeries.clean == kRuns && configKept
                   ? 0
                   : 1;
    } catch (const std::exception& error) {
        std::printf("start-up benchmark: %s\n", error.what());
        return 1;
    }
}
