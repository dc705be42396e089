// A device that vanishes while open: the link closes itself once and says so.
#include "link_result_testing.h"
#include "links/serial_port_link.h"
#include "test_support/event_wait.h"
#include "test_support/serial_pty.h"
#include "test_support/thread_cpu_time.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>

namespace torvane {
namespace serial_port_lost_test {

using namespace std::chrono_literals;
using testing::ProcessEventsFor;
using testing::PseudoTerminal;
using testing::ThreadCpuTime;
using testing::WaitUntil;

// Event processing watched after the device goes away.
constexpr std::chrono::milliseconds kWatchPeriod = 300ms;
// CPU the GUI thread may use in that period. Measured: about 1 ms with the port closed
// on the first error; 80 to 300 ms while Qt keeps reporting the error.
constexpr std::chrono::milliseconds kIdleCpuCeiling = 30ms;

// Regression: QSerialPort reports a read error tens of thousands of times a second once
// the other side of a pseudo-terminal closes, and the port stayed open, pinning a core.
TEST(SerialPortLost, VanishedDeviceClosesThePortOnceAndLeavesTheLoopIdle) {
    PseudoTerminal pty;
    SerialPortLink link;
    QSignalSpy lost(&link, &SerialPortLink::Lost);
    QSignalSpy received(&link, &SerialPortLink::Received);
    link.SetDevice(pty.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});

    const auto cpuBefore = ThreadCpuTime();
    pty.CloseMaster();
    ProcessEventsFor(kWatchPeriod);
    const auto cpuUsed = ThreadCpuTime() - cpuBefore;

    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(link.Active());
    EXPECT_LT(cpuUsed, kIdleCpuCeiling) << "GUI thread used " << cpuUsed.count() << " us";

    EXPECT_EQ(received.count(), 0) << "the failing reads pushed something";
    EXPECT_EQ(link.WriteText("R0000"), 0);
    link.ClosePort();
    ProcessEventsFor(50ms);
    EXPECT_EQ(lost.count(), 1);
}

TEST(SerialPortLost, DeliberateCloseIsNoLoss) {
    PseudoTerminal pty;
    SerialPortLink link;
    QSignalSpy lost(&link, &SerialPortLink::Lost);
    link.SetDevice(pty.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});
    link.ClosePort();
    pty.CloseMaster();
    ProcessEventsFor(100ms);
    EXPECT_EQ(lost.count(), 0);
}

TEST(SerialPortLost, ANewDeviceOpensAfterTheLoss) {
    PseudoTerminal pulled;
    SerialPortLink link;
    QSignalSpy lost(&link, &SerialPortLink::Lost);
    link.SetDevice(pulled.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});
    pulled.CloseMaster();
    ASSERT_TRUE(lost.wait(5000));

    PseudoTerminal replugged;
    link.SetDevice(replugged.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});
    EXPECT_TRUE(link.Active());
    link.WriteText("R0000");
    EXPECT_EQ(replugged.Read(5), "R0000");

    QSignalSpy received(&link, &SerialPortLink::Received);
    replugged.Write("V00000001");
    QByteArray joined;
    EXPECT_TRUE(WaitUntil([&] {
        for (; !received.isEmpty(); received.removeFirst())
            joined += received.front().front().toByteArray();
        return joined.size() >= 9;
    }));
    EXPECT_EQ(joined, QByteArray("V00000001"));
}

} // namespace serial_port_lost_test
} // namespace torvane
