// A console window under test: dialogs are recorded instead of shown, and every send goes
// to a loopback socket the test owns.
#pragma once

#include "app/error_dialog.h"
#include "app/fmain.h"
#include "ui_fmain.h"

#include "harness/dialog_recorder.h"
#include "harness/robot_socket.h"
#include "test_support/event_wait.h"
#include "test_support/row_name.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torvane::testing {

using namespace std::chrono_literals;

// Shared with the end-to-end tests.
using harness::DialogRecorder;
using harness::RobotSocket;

class WindowTest : public ::testing::Test {
protected:
    // Builds the window aimed at the test's robot socket, listening on a port the OS picks.
    void Build() {
        window = std::make_unique<TFMain>();
        AimAtRobot();
        Ui().EditUDPPort->setText(QStringLiteral("0"));
    }

    void AimAtRobot() {
        Ui().EditUDPIP->setText(QStringLiteral("127.0.0.1"));
        Ui().EditUDPSendPort->setText(QString::number(robot.Port()));
    }

    void BuildAndShow() {
        Build();
        Show();
    }

    // Shows the window and drops the frame a new decoder starts in, so the first frame the
    // test sends is decoded.
    void Show() {
        window->show();
        window->Session().DropFramesUnderWay();
    }

    // Waits until the console has received `count` datagrams since it started.
    bool WaitForDatagrams(std::uint64_t count) {
        return WaitUntil(
            [this, count] { return window->Session().Counters(Link::Udp).chunks >= count; });
    }

    Ui::TFMain& Ui() { return window->Controls(); }
    quint16 ListenPort() const { return window->Session().UdpLocalPort(); }

    void SendToConsole(const QByteArray& payload) { robot.SendTo(ListenPort(), payload); }

    // The traffic log takes received text in at display rate, a moment after the readouts
    // show it: waits for the log to hold `text`, and says what it holds if it never does.
    ::testing::AssertionResult LogBecomes(const QString& text) {
        if (WaitUntil([&] { return Ui().MemoDebug->toPlainText() == text; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the log holds \"" << Ui().MemoDebug->toPlainText().toStdString() << '"';
    }

    DialogRecorder dialogs;
    RobotSocket robot;
    std::unique_ptr<TFMain> window;
};

} // namespace torvane::testing
