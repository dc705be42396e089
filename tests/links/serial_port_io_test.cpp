// Bytes through the serial link: WriteText to the robot's side, the Received chunks
// pushed from it, and what is discarded at open and close.
#include "links/serial_port_link.h"
#include "test_support/event_wait.h"
#include "test_support/serial_pty.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace torvane {
namespace serial_port_io_test {

using namespace std::chrono_literals;
using testing::kQuietPeriod;
using testing::ProcessEventsFor;
using testing::PseudoTerminal;
using testing::WaitUntil;

// The link's receive queue: bytes Qt holds before it stops reading the device.
constexpr std::size_t kReceiveQueueBytes = 4096;

// Collects every chunk a link pushes, as the session does. `react`, when given, runs after
// each chunk is recorded: a receiver that does more than record.
class ChunkRecorder {
public:
    explicit ChunkRecorder(SerialPortLink& link, std::function<void()> react = {})
        : react_(std::move(react)) {
        QObject::connect(
            &link, &SerialPortLink::Received, &context_, [this](const QByteArray& bytes) {
                onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
                if (handling_)
                    ++reentered;
                chunks.push_back(bytes.toStdString());
                received += chunks.back();
                handling_ = true;
                if (react_)
                    react_();
                handling_ = false;
            });
    }

    // Runs the event loop until `text` has been received in total.
    bool Await(const std::string& text) {
        return WaitUntil([&] { return received.size() >= text.size(); }) && received == text;
    }

    int EmptyChunks() const {
        return static_cast<int>(std::count(chunks.begin(), chunks.end(), std::string()));
    }

    std::vector<std::string> chunks;
    std::string received; // all chunks joined
    bool onGuiThread = true;
    int reentered = 0; // chunks pushed while the previous one was still being handled

private:
    std::function<void()> react_;
    bool handling_ = false;
    QObject context_;
};

// An open link with a recorder on it.
class ReceivingLink {
public:
    explicit ReceivingLink(const PseudoTerminal& pty, std::function<void()> react = {})
        : recorder(link, std::move(react)) {
        link.SetDevice(pty.Path());
        EXPECT_TRUE(link.OpenPort().Ok());
    }

    bool Await(const std::string& text) { return recorder.Await(text); }

    SerialPortLink link;
    ChunkRecorder recorder;
};

std::string Frames(std::size_t count) {
    std::string text;
    char frame[24]; // room for any size_t in hex, so the compiler sees no truncation
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(frame, sizeof frame, "V%08zX", i);
        text += frame;
    }
    return text;
}

TEST(SerialPortWrite, WritesExactlyTheBytesOfTheText) {
    struct Row {
        const char* name;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"start text of Send Raw", "R0000"},
        {"line ends go out untranslated", "A\nB\r\n"},
        {"every byte value passes", std::string("\0\x7f\x80\xff\x11\x13", 6)},
        {"UTF-8 text as its bytes", "\xC2\xB0"
                                    "C"},
    };
    PseudoTerminal pty;
    SerialPortLink link;
    link.SetDevice(pty.Path());
    ASSERT_TRUE(link.OpenPort().Ok());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(link.WriteText(row.text), static_cast<qint64>(row.text.size()));
        EXPECT_EQ(pty.Read(row.text.size()), row.text);
        EXPECT_EQ(pty.ReadFor(), "") << "nothing may follow the text";
    }
}

TEST(SerialPortWrite, EmptyTextOrClosedPortWritesNothing) {
    PseudoTerminal pty;
    SerialPortLink link;
    link.SetDevice(pty.Path());
    ASSERT_TRUE(link.OpenPort().Ok());
    EXPECT_EQ(link.WriteText(""), 0);
    EXPECT_EQ(pty.ReadFor(), "");

    link.ClosePort();
    EXPECT_EQ(link.WriteText("R0000"), 0);
}

// A device that takes no bytes must not hold the caller (the window, which sends the stops):
// text queues up to a bound, past it text is dropped and the stall reported once; when the
// device takes bytes again, everything queued goes out in order and writing goes on.
TEST(SerialPortWrite, ADeviceThatTakesNoBytesHoldsNothing) {
    PseudoTerminal pty;
    SerialPortLink link;
    QSignalSpy stalled(&link, &SerialPortLink::WriteStalled);
    link.SetDevice(pty.Path());
    ASSERT_TRUE(link.OpenPort().Ok());
    const std::string frame = "S00FF0000S01FF0000";
    std::string accepted;
    for (int i = 0; i < 20'000; ++i) // 360 kB, far past what the pseudo-terminal buffers
        if (link.WriteText(frame) == static_cast<qint64>(frame.size()))
            accepted += frame;
    EXPECT_EQ(stalled.count(), 1);
    EXPECT_LE(link.BytesWaiting(), 4096);
    EXPECT_LT(accepted.size(), 360'000U);

    // The robot reads again: what was queued arrives whole and in order, then new text.
    std::string received;
    std::thread robot([&] { received = pty.Read(accepted.size() + 5); });
    for (int i = 0; i < 400 && link.BytesWaiting() > 0; ++i)
        ProcessEventsFor(5ms);
    EXPECT_EQ(link.BytesWaiting(), 0);
    EXPECT_EQ(link.WriteText("R0000"), 5);
    robot.join();
    EXPECT_TRUE(received == accepted + "R0000") << received.size() << " of " << accepted.size();
}

TEST(SerialPortReceive, BytesArriveThroughReceivedOnTheGuiThread) {
    PseudoTerminal pty;
    ReceivingLink rx(pty);
    pty.Write("V000005DC");
    EXPECT_TRUE(rx.Await("V000005DC")) << rx.recorder.received;
    EXPECT_GE(rx.recorder.chunks.size(), 1U);
    EXPECT_TRUE(rx.recorder.onGuiThread);
}

TEST(SerialPortReceive, PiecesArriveJoinedInOrderNeverAsAnEmptyChunk) {
    PseudoTerminal pty;
    ReceivingLink rx(pty);
    std::string sent;
    for (const char* piece : {"V0000", "05", "DC", "M", "FFFFFFD6"}) {
        pty.Write(piece);
        sent += piece;
        EXPECT_TRUE(rx.Await(sent)) << "after piece " << piece << ": " << rx.recorder.received;
    }
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(rx.recorder.received, sent);
    EXPECT_EQ(rx.recorder.EmptyChunks(), 0);
}

// Regression: QSerialPort keeps input that was waiting before the open, so an old
// battery frame would reach the window as if it had just arrived.
TEST(SerialPortReceive, BytesWaitingBeforeTheOpenAreDiscarded) {
    PseudoTerminal pty;
    pty.Write("V00000001");
    ReceivingLink rx(pty);
    pty.Write("V00000002");
    EXPECT_TRUE(rx.Await("V00000002")) << rx.recorder.received;
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(rx.recorder.received, "V00000002");
}

// Bytes that came while the event loop was busy and the port was then closed are not
// pushed, neither after the close nor after the next open.
TEST(SerialPortReceive, BytesNotYetPushedAreDiscardedAtClose) {
    PseudoTerminal pty;
    ReceivingLink rx(pty);
    pty.Write("V00000001"); // no event loop runs before the close
    rx.link.ClosePort();
    ProcessEventsFor(kQuietPeriod);
    EXPECT_TRUE(rx.recorder.chunks.empty()) << rx.recorder.received;

    ASSERT_TRUE(rx.link.OpenPort().Ok());
    pty.Write("V00000002");
    EXPECT_TRUE(rx.Await("V00000002")) << rx.recorder.received;
}

// The receive queue limit must hold back unread bytes, never throttle or lose a stream
// that the window keeps reading.
TEST(SerialPortReceive, BulkStreamArrivesCompleteAndInOrder) {
    PseudoTerminal pty;
    ReceivingLink rx(pty);
    const std::string sent = Frames(30'000); // 270 kB
    std::string_view rest = sent;
    const bool done = WaitUntil([&] {
        rest.remove_prefix(pty.WriteSome(rest));
        return rx.recorder.received.size() >= sent.size();
    });
    EXPECT_TRUE(done) << rx.recorder.received.size() << " of " << sent.size() << " bytes";
    EXPECT_TRUE(rx.recorder.received == sent);
    EXPECT_LT(rx.recorder.chunks.size(), sent.size()) << "one push per chunk, not per byte";
    EXPECT_EQ(rx.recorder.EmptyChunks(), 0);
}

// A receiver may close the port from inside Received: nothing more is pushed, and the
// port opens again.
TEST(SerialPortReceive, ReceiverThatClosesThePortGetsNothingMore) {
    PseudoTerminal pty;
    ReceivingLink rx(pty, [&] { rx.link.ClosePort(); });

    pty.Write("V00000001");
    ASSERT_TRUE(WaitUntil([&] { return !rx.recorder.chunks.empty(); }));
    EXPECT_FALSE(rx.link.Active());
    pty.WriteSome("V00000002"); // into a line nobody holds open
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(rx.recorder.received, "V00000001");

    ASSERT_TRUE(rx.link.OpenPort().Ok());
    EXPECT_EQ(rx.link.WriteText("R0000"), 5);
    EXPECT_EQ(pty.Read(5), "R0000");
    pty.Write("V00000003");
    EXPECT_TRUE(WaitUntil([&] { return rx.recorder.chunks.size() >= 2; }));
    EXPECT_EQ(rx.recorder.chunks.back(), "V00000003");
}

struct BusyReceiverCase {
    const char* name;
    std::string meanwhile; // what the robot sends while the receiver is busy
};

void PrintTo(const BusyReceiverCase& row, std::ostream* out) {
    *out << row.name;
}

class SerialBusyReceiver : public ::testing::TestWithParam<BusyReceiverCase> {};

// The window shows a modal error box from inside the receive path, and that box runs its
// own event loop for a while. What the robot sends meanwhile must be pushed once the box
// returns, without waiting for more bytes, even when it is more than the receive queue holds.
TEST_P(SerialBusyReceiver, BytesThatCameMeanwhileArePushedWhenItReturns) {
    const std::string& meanwhile = GetParam().meanwhile;
    PseudoTerminal pty;
    bool boxShown = false;
    std::size_t sent = 0; // of `meanwhile`: the line takes only so much while nobody reads
    ReceivingLink rx(pty, [&] {
        if (boxShown)
            return;
        boxShown = true;
        // The box is open; the robot sends what the line takes, then the box stays a moment.
        std::string_view rest = meanwhile;
        WaitUntil(
            [&] {
                rest.remove_prefix(pty.WriteSome(rest));
                return rest.empty();
            },
            kQuietPeriod);
        sent = meanwhile.size() - rest.size();
        ProcessEventsFor(kQuietPeriod);
    });

    pty.Write("V00000001");
    ASSERT_TRUE(WaitUntil([&] { return boxShown; }));
    const std::string all = "V00000001" + meanwhile.substr(0, sent);
    EXPECT_TRUE(rx.Await(all)) << rx.recorder.received.size() << " of " << all.size() << " bytes";
    EXPECT_EQ(rx.recorder.EmptyChunks(), 0);
    EXPECT_EQ(rx.recorder.reentered, 0);
    EXPECT_GE(sent, std::min<std::size_t>(meanwhile.size(), kReceiveQueueBytes + 1))
        << "the line took too little to fill the receive queue";
}

INSTANTIATE_TEST_SUITE_P(Amounts, SerialBusyReceiver,
                         ::testing::Values(BusyReceiverCase{"OneFrame", "V00000002"},
                                           BusyReceiverCase{"MoreThanTheReceiveQueue",
                                                            Frames(1'000)}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace serial_port_io_test
} // namespace torvane
