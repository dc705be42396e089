// Bytes through the serial link: WriteText to the robot's side, RxData and ReadPending
// from it, and what is discarded at open and close.
#include "links/serial_port_link.h"
#include "event_wait.h"
#include "serial_pty.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace torvane {
namespace {

using namespace std::chrono_literals;
using testing::kQuietPeriod;
using testing::ProcessEventsFor;
using testing::WaitUntil;
using testing::PseudoTerminal;

// An open link whose received bytes are collected the way the window collects them:
// everything pending, on every RxData.
class ReceivingLink {
public:
    explicit ReceivingLink(const PseudoTerminal& pty) {
        link.SetDevice(pty.Path());
        link.OpenPort();
        QObject::connect(&link, &SerialPortLink::RxData, &link, [this] {
            ++events;
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            const std::string chunk = link.ReadPending();
            if (chunk.empty())
                ++emptyChunks;
            received += chunk;
        });
    }

    // Runs the event loop until `text` has been received in total.
    bool Await(const std::string& text) {
        return WaitUntil([&] { return received.size() >= text.size(); }) &&
               received == text;
    }

    SerialPortLink link;
    std::string received;
    int events = 0;
    int emptyChunks = 0;
    bool onGuiThread = true;
};

std::string Frames(std::size_t count) {
    std::string text;
    char frame[16];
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
        {"UTF-8 text as its bytes", "\xC2\xB0" "C"},
    };
    PseudoTerminal pty;
    SerialPortLink link;
    link.SetDevice(pty.Path());
    link.OpenPort();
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
    link.OpenPort();
    EXPECT_EQ(link.WriteText(""), 0);
    EXPECT_EQ(pty.ReadFor(), "");

    link.ClosePort();
    EXPECT_EQ(link.WriteText("R0000"), 5); // the length, whatever happened
}

// More than the pseudo-terminal buffers: WriteText must wait for the line, not drop.
TEST(SerialPortWrite, LongTextWaitsUntilTheLineTookItAll) {
    PseudoTerminal pty;
    SerialPortLink link;
    link.SetDevice(pty.Path());
    link.OpenPort();
    const std::string text = Frames(40'000); // 360 kB
    std::string received;
    std::thread robot([&] { received = pty.Read(text.size()); });
    EXPECT_EQ(link.WriteText(text), static_cast<qint64>(text.size()));
    robot.join();
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
}

TEST(SerialPortReceive, BytesArriveThroughRxDataOnTheGuiThread) {
    PseudoTerminal pty;
    ReceivingLink rx(pty);
    pty.Write("V000005DC");
    EXPECT_TRUE(rx.Await("V000005DC")) << rx.received;
    EXPECT_GE(rx.events, 1);
    EXPECT_TRUE(rx.onGuiThread);
}

TEST(SerialPortReceive, ReadPendingNeverWaits) {
    PseudoTerminal pty;
    SerialPortLink link;
    EXPECT_EQ(link.ReadPending(), ""); // closed
    link.SetDevice(pty.Path());
    link.OpenPort();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(link.ReadPending(), "");
    EXPECT_LT(clock.elapsed(), 50);
}

TEST(SerialPortReceive, FrameWrittenInPiecesArrivesWholeInTotal) {
    PseudoTerminal pty;
    ReceivingLink rx(pty);
    std::string sent;
    for (const char* piece : {"V0000", "05", "DC", "M", "FFFFFFD6"}) {
        pty.Write(piece);
        sent += piece;
        EXPECT_TRUE(rx.Await(sent)) << "after piece " << piece << ": " << rx.received;
    }
    EXPECT_EQ(rx.emptyChunks, 0);
}

// Regression: QSerialPort keeps input that was waiting before the open, so an old
// battery frame would reach the window as if it had just arrived.
TEST(SerialPortReceive, BytesWaitingBeforeTheOpenAreDiscarded) {
    PseudoTerminal pty;
    pty.Write("V00000001");
    ReceivingLink rx(pty);
    pty.Write("V00000002");
    EXPECT_TRUE(rx.Await("V00000002")) << rx.received;
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(rx.received, "V00000002");
}

TEST(SerialPortReceive, UnreadBytesAreDiscardedAtClose) {
    PseudoTerminal pty;
    SerialPortLink link; // nobody reads: bytes stay pending
    link.SetDevice(pty.Path());
    link.OpenPort();
    pty.Write("V00000001");
    ProcessEventsFor(kQuietPeriod);
    link.ClosePort();

    ReceivingLink rx(pty);
    pty.Write("V00000002");
    EXPECT_TRUE(rx.Await("V00000002")) << rx.received;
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
        return rx.received.size() >= sent.size();
    });
    EXPECT_TRUE(done) << rx.received.size() << " of " << sent.size() << " bytes";
    EXPECT_TRUE(rx.received == sent);
    EXPECT_LT(rx.events, static_cast<int>(sent.size())) << "one event per chunk, not per byte";
}

// A failing handler ends data events for this opening; the port itself stays usable.
TEST(SerialPortReceive, HandlerThatThrowsStopsRxDataUntilReopened) {
    PseudoTerminal pty;
    SerialPortLink link;
    link.SetDevice(pty.Path());
    link.OpenPort();
    int events = 0;
    QObject::connect(&link, &SerialPortLink::RxData, &link, [&] {
        ++events;
        link.ReadPending();
        throw std::runtime_error("handler failed");
    });

    pty.Write("V00000001");
    ASSERT_TRUE(WaitUntil([&] { return events == 1; }));
    pty.Write("V00000002");
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(link.Active());
    link.WriteText("R0000");
    EXPECT_EQ(pty.Read(5), "R0000");

    link.ClosePort();
    link.OpenPort();
    pty.Write("V00000003");
    EXPECT_TRUE(WaitUntil([&] { return events == 2; }));
}

} // namespace
} // namespace torvane
