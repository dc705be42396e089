// Enter in "UDP Listen Port" during a run: listening again on the port the field gives, after a
// network error closed the socket or to change the port.
#include "window_fixture.h"

#include "app/lamp.h"
#include "test_support/socket_faults.h"

#include <QStatusBar>
#include <QTest>

#include <string>

namespace torvane::testing {
namespace window_udp_listen_test {

using torvane::testing::PrintTo;

// A port nothing holds now, for the console to listen on.
quint16 FreePort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

using UdpListenAgainTest = WindowTest;

// A second console on the same machine, or any program holding the port: the console says why
// it hears nothing by UDP instead of just a red lamp.
TEST_F(UdpListenAgainTest, APortAnotherProgramHoldsIsSaidWithItsReason) {
    BuildAndShow();
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    Ui().EditUDPPort->setText(QString::number(holder.localPort()));
    QTest::keyClick(Ui().EditUDPPort, Qt::Key_Return);
    EXPECT_FALSE(window->Session().UdpListening());
    EXPECT_EQ(Ui().ShapeUDPState->BrushColor(), clRed);
    EXPECT_TRUE(Ui().StatusBar->currentMessage().contains(
        QStringLiteral("port %1 is used by another program").arg(holder.localPort())))
        << Ui().StatusBar->currentMessage().toStdString();
    EXPECT_TRUE(dialogs.texts.empty());
}

// Regression: once the socket had closed there was no way to listen again short of a restart.
TEST_F(UdpListenAgainTest, EnterAfterTheSocketClosedListensAgain) {
    BuildAndShow();
    ASSERT_TRUE(BreakDatagramSocket(ListenPort()));
    Ui().BGo->click(); // the send meets the broken socket, which closes
    ASSERT_FALSE(window->Session().UdpListening());
    ASSERT_EQ(Ui().ShapeUDPState->BrushColor(), clRed);

    const quint16 port = FreePort();
    Ui().EditUDPPort->setText(QString::number(port));
    QTest::keyClick(Ui().EditUDPPort, Qt::Key_Return);
    EXPECT_TRUE(window->Session().UdpListening());
    EXPECT_EQ(ListenPort(), port);
    EXPECT_EQ(Ui().ShapeUDPState->BrushColor(), clGreen);
    EXPECT_EQ(Ui().StatusBar->currentMessage(),
              QStringLiteral("Listening on UDP port %1.").arg(port));
    SendToConsole("M00000005");
    EXPECT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == "5"; }));
    EXPECT_TRUE(dialogs.texts.empty());
}

struct ListenAgainRow {
    const char* name;
    const char* text; // FREE: a port nothing holds; HELD: a port another socket holds
    Qt::Key key;
    const char* shownAfter; // the field afterwards; FREE and HELD stand for those ports
    bool listening;         // on the port shown afterwards
    const char* dialog;     // nullptr: none
};

class ListenAgainTest : public WindowTest, public ::testing::WithParamInterface<ListenAgainRow> {};

// While the console listens, Enter moves it to the field's port, read as start-up reads it.
TEST_P(ListenAgainTest, EnterListensOnTheFieldsPort) {
    const ListenAgainRow& row = GetParam();
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    // The default port is held too, so the row that falls back to it shows where it went.
    QUdpSocket defaultHolder;
    const bool defaultHeld =
        defaultHolder.bind(QHostAddress::AnyIPv4, 9632, QAbstractSocket::DontShareAddress);
    const QString free = QString::number(FreePort());
    const QString held = QString::number(holder.localPort());
    const auto ports = [&](const char* text) {
        return QString::fromLatin1(text)
            .replace(QStringLiteral("FREE"), free)
            .replace(QStringLiteral("HELD"), held);
    };
    BuildAndShow();
    const quint16 before = ListenPort();
    ASSERT_NE(before, 0);

    Ui().EditUDPPort->setText(ports(row.text));
    QTest::keyClick(Ui().EditUDPPort, row.key);

    const QString shown = ports(row.shownAfter);
    EXPECT_EQ(Ui().EditUDPPort->text(), shown);
    if (row.dialog) {
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{row.dialog});
        EXPECT_EQ(ListenPort(), before) << "a refused port text leaves the socket as it was";
        EXPECT_EQ(Ui().ShapeUDPState->BrushColor(), clGreen);
        return;
    }
    EXPECT_TRUE(dialogs.texts.empty());
    if (shown == QStringLiteral("9632") && !defaultHeld)
        return; // another program holds 9632 on this machine: the result is not ours to know
    EXPECT_EQ(window->Session().UdpListening(), row.listening);
    EXPECT_EQ(ListenPort(), row.listening ? shown.toUShort() : 0);
    EXPECT_EQ(Ui().ShapeUDPState->BrushColor(), row.listening ? clGreen : clRed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ListenAgainTest,
    ::testing::Values(
        ListenAgainRow{"FreePort", "FREE", Qt::Key_Return, "FREE", true, nullptr},
        ListenAgainRow{"KeypadEnter", "FREE", Qt::Key_Enter, "FREE", true, nullptr},
        ListenAgainRow{"HeldPortTurnsTheLampRed", "HELD", Qt::Key_Return, "HELD", false, nullptr},
        ListenAgainRow{"NotANumberTriesTheDefault", "port", Qt::Key_Return, "9632", false, nullptr},
        ListenAgainRow{"PortTooHigh", "65536", Qt::Key_Return, "65536", false,
                       "Range check error."},
        ListenAgainRow{"PortNegative", "-1", Qt::Key_Return, "-1", false, "Range check error."}),
    RowName());

} // namespace window_udp_listen_test
} // namespace torvane::testing
