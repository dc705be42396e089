// The torvane program itself, run twice in one working directory while a robot sends it
// telemetry: the settings it starts with are written back when SIGTERM closes it, the keys
// it was not given are added, and a second run writes the very same file again.
#include "e2e_support.h"
#include "test_support/config_file.h"
#include "test_support/event_wait.h"

#include <QDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace torvane::testing {
namespace console_restart_test {

// A key of config.ini as the test writes it and as the console writes it back.
struct StoredKey {
    std::string key;
    std::string given;
    std::string written;
};

std::string KeyLines(const std::vector<StoredKey>& keys, std::string StoredKey::*value) {
    std::string lines;
    for (const StoredKey& stored : keys)
        lines.append(stored.key).append("=").append(stored.*value).append("\r\n");
    return lines;
}

// The design key lines, in the order the console stores them, of the keys not in `keys`.
std::string DesignLinesOfOtherKeys(const std::vector<StoredKey>& keys) {
    std::string lines;
    for (const auto& [key, value] : kDesignKeys) {
        if (std::none_of(keys.begin(), keys.end(),
                         [&](const StoredKey& stored) { return stored.key == key; }))
            lines.append(key).append("=").append(value).append("\r\n");
    }
    return lines;
}

// Runs the console in the working directory until it holds `listenPort` on every interface,
// then ends it the way `kill` does, which closes its window.
void RunConsoleUntilListening(quint16 listenPort) {
    ChildProcess console;
    console.Start(QStringLiteral(TORVANE_CONSOLE_PROGRAM), {}, QDir::currentPath(),
                  {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    WaitUntil(
        [&] {
            return !console.Running() ||
                   UdpPortsOnAllInterfaces(console.Pid()).contains(listenPort);
        },
        kStartLimit);
    const std::set<quint16> held = UdpPortsOnAllInterfaces(console.Pid());
    EXPECT_TRUE(console.Running() && held.contains(listenPort))
        << "the console does not listen on port " << listenPort << " but on "
        << ::testing::PrintToString(held) << ": " << console.Output().toStdString();
    EXPECT_EQ(console.Stop(), 0) << console.Output().toStdString();
    EXPECT_TRUE(UdpPortFree(listenPort)) << "port " << listenPort << " is still held";
}

TEST(ConsoleRestartTest, SettingsSurviveRestartsOfTheProgram) {
    // The console's listen port, held until the robot has picked a port of its own.
    QUdpSocket reservation;
    ASSERT_TRUE(reservation.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    const quint16 listenPort = reservation.localPort();
    RobotProcess robot;
    robot.StartOverUdp(listenPort);
    ASSERT_NE(robot.UdpPort(), 0) << robot.Output().toStdString();
    reservation.close();

    const std::string listen = std::to_string(listenPort);
    const std::string target = std::to_string(robot.UdpPort());
    // Some keys, not in the order the console stores them; the page named in another case.
    const std::vector<StoredKey> given = {
        {"FMain_Left", "40", "40"},
        {"FMain_Top", "50", "50"},
        {"FMain_Width", "700", "700"},
        {"FMain_Height", "480", "480"},
        {"PageControl_ActivePage", "tabconfig", "TabConfig"},
        {"EditSendRaw_Text", "hello", "hello"},
        {"EditUDPIP_Text", "127.0.0.1", "127.0.0.1"},
        {"EditUDPPort_Text", listen, listen},
        {"EditUDPSendPort_Text", target, target},
    };
    WriteConfig("[Main]\r\n" + KeyLines(given, &StoredKey::given));

    RunConsoleUntilListening(listenPort);
    // The given keys keep their places and values; the others follow with their design values.
    const std::optional<std::string> firstSave = ReadConfig();
    EXPECT_EQ(firstSave,
              "[Main]\r\n" + KeyLines(given, &StoredKey::written) + DesignLinesOfOtherKeys(given));

    RunConsoleUntilListening(listenPort);
    EXPECT_EQ(ReadConfig(), firstSave);

    EXPECT_TRUE(robot.Running()) << robot.Output().toStdString();
    EXPECT_EQ(robot.Stop(), 0) << robot.Output().toStdString();
}

// A save that fails when SIGTERM closes the console is printed on standard error: a dialog
// would hold the quit until someone answered it, and the console would not end.
TEST(ConsoleRestartTest, SaveFailingAtSigtermIsPrintedAndTheConsoleEnds) {
    QUdpSocket reservation;
    ASSERT_TRUE(reservation.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    const quint16 listenPort = reservation.localPort();
    reservation.close();
    WriteConfig("[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPPort_Text=" +
                std::to_string(listenPort) + "\r\n");
    // The console refuses a file without write permission by itself, also when run by root.
    std::filesystem::permissions(kIniName, std::filesystem::perms::owner_read);

    ChildProcess console;
    console.Start(QStringLiteral(TORVANE_CONSOLE_PROGRAM), {}, QDir::currentPath(),
                  {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !console.Running() ||
                   UdpPortsOnAllInterfaces(console.Pid()).contains(listenPort);
        },
        kStartLimit));
    EXPECT_EQ(console.Stop(), 0) << console.Output().toStdString();
    EXPECT_TRUE(console.Output().contains(
        QStringLiteral("Unable to write file \"config.ini\": the file is read-only")))
        << console.Output().toStdString();
}

} // namespace console_restart_test
} // namespace torvane::testing
