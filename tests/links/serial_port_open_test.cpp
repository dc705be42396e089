// Opening and closing the serial link: Active, failed opens and the device they name,
// exclusive use of the device, the line settings, and closing on destruction.
#include "link_result_testing.h"
#include "links/serial_port_link.h"
#include "test_support/serial_pty.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace torvane {
namespace serial_port_open_test {

using testing::PseudoTerminal;

// What OpenPort answers for `typed`.
LinkResult OpenAs(SerialPortLink& link, const QString& typed) {
    link.SetDevice(typed);
    return link.OpenPort();
}

LinkResult CannotOpen(const std::string& device) {
    return {LinkError::CannotOpenDevice, device};
}

// True when bytes written through `link` reach the robot's side of `pty`.
bool Carries(SerialPortLink& link, PseudoTerminal& pty) {
    link.WriteText("ping");
    return pty.Read(4) == "ping";
}

TEST(SerialPortOpen, ActiveExactlyWhileOpen) {
    PseudoTerminal pty;
    SerialPortLink link;
    EXPECT_FALSE(link.Active());

    link.SetDevice(pty.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});
    EXPECT_TRUE(link.Active());
    EXPECT_TRUE(Carries(link, pty));

    link.ClosePort();
    EXPECT_FALSE(link.Active());

    EXPECT_EQ(link.OpenPort(), LinkResult{}); // the close gave the device back
    EXPECT_TRUE(link.Active());
    EXPECT_TRUE(Carries(link, pty));
}

TEST(SerialPortOpen, CloseWhenClosedDoesNothing) {
    SerialPortLink link;
    link.ClosePort();
    EXPECT_FALSE(link.Active());

    PseudoTerminal pty;
    link.SetDevice(pty.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});
    link.ClosePort();
    link.ClosePort();
    EXPECT_FALSE(link.Active());
}

TEST(SerialPortOpen, FailuresNameTheDeviceTried) {
    QFile plain("plain-file");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Path().startsWith("/dev/"));
    const QString underDev = pty.Path().mid(5); // "pts/<n>": QSerialPort alone would open it

    struct Row {
        const char* name;
        QString typed;
        std::string device;
        std::string reason; // what the operator is told beside the name
    };
    const std::vector<Row> rows = {
        {"empty name", "", "", ""},
        {"missing device", "/dev/torvane-no-such-port", "/dev/torvane-no-such-port",
         "no such device"},
        {"relative name is not looked up in /dev", underDev, underDev.toStdString(),
         "no such device"},
        {"a directory", ".", ".", "is a directory"},
        {"a file that is no terminal", "plain-file", "plain-file", "not a serial port"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SerialPortLink link;
        const LinkResult result = OpenAs(link, row.typed);
        EXPECT_EQ(result, CannotOpen(row.device));
        EXPECT_EQ(result.reason, row.reason);
        EXPECT_FALSE(link.Active());
        EXPECT_EQ(link.Device(), row.typed); // kept, so the operator can correct it
    }
}

TEST(SerialPortOpen, RelativeNameIsOpenedFromTheWorkingDirectory) {
    PseudoTerminal pty;
    ASSERT_TRUE(QFile::link(pty.Path(), "robot-port"));
    SerialPortLink link;
    EXPECT_EQ(OpenAs(link, "robot-port"), LinkResult{});
    EXPECT_TRUE(Carries(link, pty));
}

TEST(SerialPortOpen, OpenWhileOpenKeepsTheFirstDevice) {
    PseudoTerminal first;
    PseudoTerminal second;
    SerialPortLink link;
    link.SetDevice(first.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});

    link.SetDevice(second.Path());
    EXPECT_EQ(link.OpenPort(), LinkResult{}); // no error, and nothing happens
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.Device(), second.Path());
    EXPECT_TRUE(Carries(link, first));

    {
        SerialPortLink other; // the second device was never taken
        EXPECT_EQ(OpenAs(other, second.Path()), LinkResult{});
    }

    link.ClosePort(); // only a close and an open move to the new name
    ASSERT_EQ(link.OpenPort(), LinkResult{});
    EXPECT_TRUE(Carries(link, second));
}

// Regression: QSerialPort's lock file is keyed on the name, and root ignores TIOCEXCL,
// so a second open of the same device through a symlink used to succeed.
TEST(SerialPortOpen, SecondLinkIsRefusedUnderAnyName) {
    PseudoTerminal pty;
    ASSERT_TRUE(QFile::link(pty.Path(), "alias"));
    SerialPortLink holder;
    holder.SetDevice(pty.Path());
    ASSERT_EQ(holder.OpenPort(), LinkResult{});

    for (const QString& name : {pty.Path(), QString("alias")}) {
        SCOPED_TRACE(name.toStdString());
        SerialPortLink second;
        const LinkResult result = OpenAs(second, name);
        EXPECT_EQ(result, CannotOpen(name.toStdString()));
        // Qt's lock file refuses the same name, our own hold the alias; both say why.
        EXPECT_NE(result.reason.find("another program has it open"), std::string::npos)
            << result.reason;
        EXPECT_FALSE(second.Active());
    }
    EXPECT_TRUE(Carries(holder, pty)); // the refused opens did not disturb the holder

    holder.ClosePort();
    SerialPortLink next;
    EXPECT_EQ(OpenAs(next, "alias"), LinkResult{});
}

// Other programs: without root, TIOCEXCL refuses their open outright; root may open
// the node, but the exclusive mode stays set and the device lock is held.
TEST(SerialPortOpen, OtherProgramsFindTheDeviceHeld) {
    PseudoTerminal pty;
    SerialPortLink link;
    link.SetDevice(pty.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});

    const int fd = ::open(pty.Path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        EXPECT_EQ(errno, EBUSY);
        return;
    }
    int exclusive = 0;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST(SerialPortOpen, LineIs115200EightNoneOneWithoutFlowControl) {
    PseudoTerminal pty;
    // On the master side of a pseudo-terminal the terminal ioctls reach the slave's line.
    // Start from a line that is wrong in every respect the link sets.
    termios line{};
    ASSERT_EQ(::tcgetattr(pty.MasterFd(), &line), 0);
    line.c_cflag = (line.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    line.c_iflag |= IXON | IXOFF | ICRNL;
    line.c_oflag |= OPOST;
    line.c_lflag |= ICANON | ECHO;
    ::cfsetspeed(&line, B9600);
    ASSERT_EQ(::tcsetattr(pty.MasterFd(), TCSANOW, &line), 0);

    SerialPortLink link;
    link.SetDevice(pty.Path());
    ASSERT_EQ(link.OpenPort(), LinkResult{});

    ASSERT_EQ(::tcgetattr(pty.MasterFd(), &line), 0);
    EXPECT_EQ(::cfgetispeed(&line), static_cast<speed_t>(B115200));
    EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B115200));
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
    EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0U);
    EXPECT_EQ(line.c_oflag & OPOST, 0U);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0U);
}

TEST(SerialPortOpen, DestructionClosesTheDevice) {
    PseudoTerminal pty;
    {
        SerialPortLink link;
        link.SetDevice(pty.Path());
        ASSERT_EQ(link.OpenPort(), LinkResult{});
    }
    SerialPortLink next;
    EXPECT_EQ(OpenAs(next, pty.Path()), LinkResult{});
}

} // namespace serial_port_open_test
} // namespace torvane
