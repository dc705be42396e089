// A console window under test: dialogs are recorded instead of shown, and every send goes
// to a loopback socket the test owns.
#pragma once

#include "app/error_dialog.h"
#include "app/fmain.h"
#include "ui_fmain.h"

#include "event_wait.h"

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

// Names the rows of a parameterised test after their `name` field.
struct ByRowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

// Records the texts of error dialogs and answers each with OK.
class DialogRecorder {
public:
    DialogRecorder() {
        SetErrorPresenter([this](const QString& title, const QString& text) {
            titles.push_back(title);
            texts.push_back(text);
            return ErrorChoice::Ok;
        });
    }
    ~DialogRecorder() { SetErrorPresenter(nullptr); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    // The first line of each dialog: the error message with its final ".".
    std::vector<std::string> Messages() const {
        std::vector<std::string> result;
        for (const QString& text : texts)
            result.push_back(text.section(QLatin1Char('\n'), 0, 0).toStdString());
        return result;
    }

    std::vector<QString> titles;
    std::vector<QString> texts;
};

// A loopback socket standing in for the robot.
class RobotSocket {
public:
    RobotSocket() { socket.bind(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return socket.localPort(); }

    // Waits for the next datagram; empty payload when none came in time.
    QNetworkDatagram Next(std::chrono::milliseconds timeout = 3000ms) {
        if (!WaitUntil([this] { return socket.hasPendingDatagrams(); }, timeout))
            return {};
        return socket.receiveDatagram();
    }

    bool NothingWithin(std::chrono::milliseconds time = 200ms) {
        return !WaitUntil([this] { return socket.hasPendingDatagrams(); }, time);
    }

    void SendTo(quint16 port, const QByteArray& payload) {
        socket.writeDatagram(payload, QHostAddress::LocalHost, port);
    }

    QUdpSocket socket;
};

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
