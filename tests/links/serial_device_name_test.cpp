// Serial device names: the Windows COM rule, the name OpenPort uses on this platform,
// and the completion list of present ports.
#include "links/serial_port_link.h"
#include "links/serial_port_names.h"

#include <gtest/gtest.h>

#include <QSerialPortInfo>

#include <vector>

namespace torvane {
namespace serial_device_name_test {

// A text as typed and the device name that must come of it; the two are equal where the text has
// to pass through unchanged.
struct NameRow {
    const char* name;
    QString typed;
    QString device;
};

// Calls WindowsDeviceName with no platform switch, so the COM rule is checked on whatever system
// runs the tests. A row that fails does not stop the rows after it.
void ExpectWindowsNames(const std::vector<NameRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowsDeviceName(row.typed).toStdString(), row.device.toStdString())
            << "typed [" << row.typed.toStdString() << "]";
    }
}

TEST(WindowsDeviceName, ComNames) {
    // The number is parsed and written anew, not copied: COM007 gives 7, and $A is hexadecimal for
    // 10. Zero ends like no number at all, with the text as typed, while -3 still gets the prefix.
    ExpectWindowsNames({
        {"COM3 gains the device prefix", "COM3", R"(\\.\COM3)"},
        {"lower case com3", "com3", R"(\\.\COM3)"},
        {"mixed case cOm12", "cOm12", R"(\\.\COM12)"},
        {"leading zeros dropped", "COM007", R"(\\.\COM7)"},
        {"number read by ParseIntOr: hex", "COM$A", R"(\\.\COM10)"},
        {"blank before the number skipped", "COM 5", R"(\\.\COM5)"},
        {"negative number kept as a number", "COM-3", R"(\\.\COM-3)"},
        {"COM0 used as typed", "COM0", "COM0"},
        {"COM alone used as typed", "COM", "COM"},
        {"COMX used as typed", "COMX", "COMX"},
        {"trailing blank makes no number", "COM3 ", "COM3 "},
        {"number out of range used as typed", "COM2147483648", "COM2147483648"},
    });
}

TEST(WindowsDeviceName, UnixSerialNamesMapToComPlusOne) {
    // A missing or unreadable number counts as -2, so /dev/ttyS gives -2 + 1 = -1. An explicit -1
    // gives 0, which again means as typed. The largest number must wrap, which plain signed
    // addition in C++ does not guarantee.
    ExpectWindowsNames({
        {"ttyS0 is COM1", "/dev/ttyS0", R"(\\.\COM1)"},
        {"upper case /DEV/TTYS4", "/DEV/TTYS4", R"(\\.\COM5)"},
        {"ttyS9 is COM10", "/dev/ttys9", R"(\\.\COM10)"},
        {"no number falls back to -2", "/dev/ttyS", R"(\\.\COM-1)"},
        {"letters fall back to -2", "/dev/ttySx", R"(\\.\COM-1)"},
        {"explicit -2", "/dev/ttyS-2", R"(\\.\COM-1)"},
        {"explicit -1 used as typed", "/dev/ttyS-1", "/dev/ttyS-1"},
        {"largest number wraps in 32 bits", "/dev/ttyS2147483647", R"(\\.\COM-2147483648)"},
    });
}

TEST(WindowsDeviceName, OtherNamesUsedAsTyped) {
    // U+017F is the long s, which Unicode case folding turns into s: a prefix comparison using it
    // would take that name for /dev/ttys0 and answer COM1.
    ExpectWindowsNames({
        {"empty", "", ""},
        {"start text of the field", R"(\\.\COM10)", R"(\\.\COM10)"},
        {"USB adapter", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"leading blank hides the prefix", " COM3", " COM3"},
        {"non-ASCII letter does not fold into the prefix", QString::fromUtf8("/dev/tty\u017F0"),
         QString::fromUtf8("/dev/tty\u017F0")},
        {"pseudo-terminal", "/dev/pts/3", "/dev/pts/3"},
    });
}

TEST(SystemDeviceName, FollowsThePlatformRule) {
    // COM3 and /dev/ttyS0 tell the two platform rules apart, since WindowsDeviceName changes both;
    // the other three come out as typed under either rule.
    for (const QString& typed : {QString("COM3"), QString("/dev/ttyS0"), QString(""),
                                 QString("/dev/ttyUSB0"), QString(R"(\\.\COM10)")}) {
        SCOPED_TRACE(typed.toStdString());
#ifdef Q_OS_WIN
        EXPECT_EQ(SerialPortLink::SystemDeviceName(typed), WindowsDeviceName(typed));
#else
        EXPECT_EQ(SerialPortLink::SystemDeviceName(typed), typed);
#endif
    }
}

// The completions must be names OpenPort takes as typed: full system locations, not
// Qt's short port names ("ttyS0"), which would be looked up in the working directory.
TEST(AvailableSerialPortNames, AreSortedSystemLocations) {
    const QStringList names = AvailableSerialPortNames();
    EXPECT_EQ(names.size(), QSerialPortInfo::availablePorts().size());
    // Sorting a copy and dropping its duplicates must change nothing, so one comparison checks
    // both order and uniqueness.
    QStringList sorted = names;
    sorted.sort();
    sorted.removeDuplicates();
    EXPECT_EQ(names, sorted);
    for (const QString& name : names) {
#ifdef Q_OS_WIN
        EXPECT_TRUE(name.startsWith(R"(\\.\)")) << name.toStdString();
#else
        EXPECT_TRUE(name.startsWith(u'/')) << name.toStdString();
#endif
    }
}

} // namespace serial_device_name_test
} // namespace torvane
