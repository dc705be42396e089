// The robot on a pseudo-terminal, opened from the test as a terminal program would: the
// link, commands written to it, telemetry read back, and cleanup.
#include "robot/pty_link.h"
#include "robot/robot_node.h"

#include "telemetry_recorder.h"
#include "test_support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace torvane::robot {
namespace robot_pty_test {

using torvane::testing::WaitUntil;

// The terminal side as a program such as the console opens it.
class Terminal {
public:
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    // O_NONBLOCK makes a read with nothing waiting return at once, which the polling loops rely
    // on.
    explicit Terminal(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Terminal() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // A partial write counts as failure, since the tests depend on exactly which bytes went out.
    bool Write(std::string_view text) {
        return ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Bytes waiting to be read, as the terminal's line discipline holds them.
    int Unread() const {
        int count = -1;
        return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
    }
    // Returns at most 4096 bytes a call and an empty string when nothing is waiting or the read
    // fails. Callers append the pieces until they have what they expect.
    std::string ReadAvailable() {
        std::array<char, 4096> buffer{};
        const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
        return count > 0 ? std::string(buffer.data(), static_cast<std::size_t>(count))
                         : std::string();
    }

private:
    int fd_;
};

QString InCwd(const char* name) {
    return QDir::current().absoluteFilePath(QString::fromLatin1(name));
}

// The error_code form does not throw for a missing link; the result is then empty and the caller's
// comparison fails with both texts shown.
std::string LinkTarget(const QString& link) {
    std::error_code error;
    return std::filesystem::read_symlink(link.toStdString(), error).string();
}

// The inner block ends the life of the PtyLink, so the last check sees what its destructor left
// behind. The device path is kept outside the block for the comparison.
TEST(PtyLink, LinkPointsAtTheTerminalAndGoesAwayWithIt) {
    const QString link = InCwd("robot-tty");
    QString device;
    {
        PtyLink pty;
        // Open returns an error text; an empty one means success.
        ASSERT_EQ(pty.Open(link), QString());
        device = pty.DevicePath();
        EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/pts/"))) << device.toStdString();
        EXPECT_EQ(LinkTarget(link), device.toStdString());
    }
    EXPECT_FALSE(std::filesystem::is_symlink(link.toStdString()));
}

TEST(PtyLink, ReplacesALeftOverLinkButNoOtherFile) {
    const QString link = InCwd("robot-tty");
    // Such a link stays behind when a robot ends without cleaning up. Its target does not exist,
    // so a plain test for existence, which follows links, would miss it. This call throws if the
    // path is already in use.
    std::filesystem::create_symlink("/dev/pts/nonexistent", link.toStdString());
    {
        PtyLink pty;
        ASSERT_EQ(pty.Open(link), QString());
        EXPECT_EQ(LinkTarget(link), pty.DevicePath().toStdString());
    }

    const QString file = InCwd("notes.txt");
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("keep me");
    notes.close();
    PtyLink pty;
    // The refusal must come before anything is changed: the file is read again below to show that
    // its content survived.
    EXPECT_TRUE(pty.Open(file).contains(QStringLiteral("not a symbolic link")));
    EXPECT_TRUE(pty.DevicePath().isEmpty()) << "left open after refusing";
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("keep me"));
}

TEST(PtyLink, LeavesALinkThatNoLongerPointsAtIt) {
    const QString link = InCwd("robot-tty");
    {
        PtyLink pty;
        ASSERT_EQ(pty.Open(link), QString());
        // Another robot started later took the path over.
        std::filesystem::remove(link.toStdString());
        // The PtyLink is still alive here, so its destructor runs with the path in other hands. It
        // has to compare the link's target with its own device before it removes anything.
        std::filesystem::create_symlink("/dev/null", link.toStdString());
    }
    EXPECT_EQ(LinkTarget(link), "/dev/null");
}

TEST(PtyLink, BytesPassBothWaysUnchanged) {
    PtyLink pty;
    ASSERT_EQ(pty.Open(QString()), QString());
    Terminal terminal(pty.DevicePath());
    ASSERT_TRUE(terminal.IsOpen());

    QByteArray received;
    QObject::connect(&pty, &PtyLink::BytesReceived, &pty,
                     [&](const QByteArray& bytes) { received += bytes; });
    // Raw mode: no echo back to the robot, no CR/LF translation either way.
    const std::string command = "S006405DC\r\nR0000\n";
    ASSERT_TRUE(terminal.Write(command));
    // The bytes may come in several pieces, so they are collected. Waiting for at least the full
    // length lets surplus bytes end the wait too, and the exact comparison then reports them.
    ASSERT_TRUE(
        WaitUntil([&] { return received.size() >= static_cast<qsizetype>(command.size()); }));
    EXPECT_EQ(received.toStdString(), command);

    const std::string telemetry = "V00000C6CM00000000N00000000\r\n";
    pty.Send(QByteArray::fromStdString(telemetry));
    std::string read;
    ASSERT_TRUE(WaitUntil([&] {
        read += terminal.ReadAvailable();
        return read.size() >= telemetry.size();
    }));
    EXPECT_EQ(read, telemetry);
    // With echo on, the terminal would return the telemetry to the robot's side as if it had been
    // typed, and it would be added to `received`.
    EXPECT_EQ(received.toStdString(), command) << "the terminal echoed telemetry back";
}

TEST(PtyLink, UnreadOutputIsDroppedRatherThanPiledUp) {
    PtyLink pty;
    ASSERT_EQ(pty.Open(QString()), QString());
    Terminal terminal(pty.DevicePath()); // open, but not reading for now
    ASSERT_TRUE(terminal.IsOpen());

    const std::string line = "V00000C6CM00000000N00000000\r\n";
    for (int i = 0; i < 100; ++i) { // some 3 KB, more than a few lines' worth
        // Waits for any change of the count rather than for growth, because the count falls when
        // old output is dropped.
        const int before = terminal.Unread();
        pty.Send(QByteArray::fromStdString(line));
        // The kernel hands written bytes to the terminal a moment later, as it would
        // between two telemetry ticks.
        ASSERT_TRUE(WaitUntil([&] { return terminal.Unread() != before; })) << "line " << i;
    }
    // A text unlike the other lines marks the newest output, which must survive the dropping.
    pty.Send("LAST\r\n");

    std::string backlog;
    ASSERT_TRUE(WaitUntil([&] {
        backlog += terminal.ReadAvailable();
        return backlog.ends_with("LAST\r\n");
    })) << "the newest output was lost";
    // 100 lines of 29 bytes were sent, 2900 in all, so a backlog below 1024 shows that most of
    // them were dropped.
    EXPECT_LT(backlog.size(), 1024U) << "a late reader gets a pile of old telemetry";
    // Each line begins with V, so a backlog cut inside a line would begin with some other
    // character.
    EXPECT_TRUE(backlog.starts_with("V")) << "old output is dropped in whole lines";
}

TEST(RobotPty, CommandsFromTheTerminalMoveTheMotors) {
    RobotOptions options;
    options.udp = false;
    options.pty = true;
    options.ptyLink = InCwd("robot-tty");
    // Held by pointer so that the robot can be destroyed inside the test and the link checked
    // afterwards.
    auto robot = std::make_unique<RobotNode>(options);
    QStringList log;
    // Connected before Start, so that no log line is missed.
    QObject::connect(robot.get(), &RobotNode::LogLine, robot.get(),
                     [&](const QString& line) { log << line; });
    ASSERT_EQ(robot->Start(), QString());
    EXPECT_EQ(robot->UdpPort(), 0);

    Terminal terminal(options.ptyLink); // through the link, as a user would
    ASSERT_TRUE(terminal.IsOpen());
    // Written in two pieces: a terminal is a stream and the frame must survive the cut.
    ASSERT_TRUE(terminal.Write("S006405DCS0164"));
    // The log entry shows that the robot has read the first piece by itself. If the second were
    // written at once, both could arrive together and the cut would not be tested.
    ASSERT_TRUE(WaitUntil([&] { return !log.isEmpty(); }));
    ASSERT_TRUE(terminal.Write("05DC\r\n"));

    testing::TelemetryRecorder recorder;
    // At acceleration 100 the motors need 1.5 s to reach 1500, so this wait spans many reads.
    // Empty is tested before Last, since at first there is no sample.
    ASSERT_TRUE(WaitUntil([&] {
        recorder.Feed(terminal.ReadAvailable());
        return !recorder.Empty() && recorder.Last().motor0 == 1500 &&
               recorder.Last().motor1 == 1500;
    })) << "the motors did not reach 1500";
    // The first piece holds a whole frame for motor 0 and the beginning "S0164" of the next, hence
    // "frame under way". value() gives an empty string for a missing entry, so a short log fails
    // the comparison instead of going out of range.
    EXPECT_EQ(log.value(0), R"(pty "S006405DCS0164" -> motor 0: speed 1500, acceleration 100; )"
                            R"(frame under way)");
    EXPECT_EQ(log.value(1), R"(pty "05DC\r\n" -> motor 1: speed 1500, acceleration 100)");

    robot.reset();
    EXPECT_FALSE(std::filesystem::is_symlink(options.ptyLink.toStdString()));
}

TEST(RobotPty, UdpAndTerminalTogether) {
    RobotOptions options;
    options.udpPort = 0;
    options.pty = true;
    QUdpSocket console;
    ASSERT_TRUE(console.bind(QHostAddress::LocalHost, 0));
    options.console = {QHostAddress(QHostAddress::LocalHost), console.localPort()};
    RobotNode robot(options);
    ASSERT_EQ(robot.Start(), QString());
    // No link was asked for, so the terminal is opened by its device path.
    Terminal terminal(robot.PtyPath());
    ASSERT_TRUE(terminal.IsOpen());

    // A command on one link moves the motors that both links report.
    ASSERT_TRUE(terminal.Write("S00FF03E8"));
    testing::TelemetryRecorder byTerminal;
    testing::TelemetryRecorder byUdp;
    // Both links are read in the same wait because each must report the new speed. The command is
    // motor 0, acceleration 0xFF = 255, speed 0x03E8 = 1000, which takes about 0.4 s.
    ASSERT_TRUE(WaitUntil([&] {
        byTerminal.Feed(terminal.ReadAvailable());
        while (console.hasPendingDatagrams())
            byUdp.Feed(console.receiveDatagram().data().toStdString());
        return !byTerminal.Empty() && byTerminal.Last().motor0 == 1000 && !byUdp.Empty() &&
               byUdp.Last().motor0 == 1000;
    }));
}

} // namespace robot_pty_test
} // namespace torvane::robot
