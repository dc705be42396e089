// Start-up order, its failures and the standard error dialog.
#include "window_fixture.h"

#include "app/lamp.h"
#include "channels/conversions.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace torvane::testing {
namespace window_startup_test {

using StartupTest = WindowTest;

TEST_F(StartupTest, FirstStartSetsLampsFactorsAndListens) {
    window = std::make_unique<TFMain>();
    // The address is pointed at the test robot before show(), because the show step is what reads
    // the fields and sets up UDP.
    AimAtRobot(); // the design listen port 9632 is kept; the socket is never sent to here
    window->show();
    // A dialog here would mean that the show step ended early, so the checks below would describe
    // a half-finished start; hence ASSERT and not EXPECT.
    ASSERT_TRUE(dialogs.texts.empty());
    auto& ui = Ui();
    EXPECT_EQ(ui.ShapeSerialState->BrushColor(), clRed);
    EXPECT_DOUBLE_EQ(window->BatVoltageConvValue(), 0.003902912621359);
    EXPECT_DOUBLE_EQ(window->BatVoltageTreshValue(), 10.0);
    EXPECT_FALSE(window->Session().SerialOpen());
    EXPECT_EQ(ui.EditUDPPort->text(), QStringLiteral("9632"));
    // Whether 9632 is free depends on the machine, so either outcome passes as long as the lamp
    // agrees with the socket: green when listening, red when not.
    if (window->Session().UdpListening()) {
        EXPECT_EQ(ListenPort(), 9632);
        EXPECT_EQ(ui.ShapeUDPState->BrushColor(), clGreen);
    } else { // another program holds 9632 on this machine
        EXPECT_EQ(ui.ShapeUDPState->BrushColor(), clRed);
    }
    // The decoders exist from the start, each still inside the frame it starts in.
    EXPECT_EQ(window->Session().Decoder(Link::Serial).FrameState(), 0);
    EXPECT_EQ(window->Session().Decoder(Link::Udp).FrameState(), 0);
}

// The text goes into the port field before show(); shownAfter is what the field must hold
// afterwards, and it also selects which socket checks the test makes.
struct ListenPortRow {
    const char* name;
    const char* text;
    const char* shownAfter;
};

class ListenPortTest : public WindowTest, public ::testing::WithParamInterface<ListenPortRow> {};

// The field is filled between building and showing, since show() parses it and writes the number
// back. "09632" becomes "9632", an empty text or "port" falls back to 9632, and "0" stays "0".
TEST_P(ListenPortTest, PortTextIsReadOnceAndWrittenBack) {
    const ListenPortRow& row = GetParam();
    // Keep 9632 out of the way so the unparsable rows can show that it is the default.
    QUdpSocket holder;
    // If another program already has the port, this bind may fail; held is then false and the rows
    // that end at 9632 check only the text, the absence of dialogs and that a socket was created.
    const bool held = holder.bind(QHostAddress::AnyIPv4, 9632);
    Build();
    Ui().EditUDPPort->setText(QString::fromLatin1(row.text));
    window->show();
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_EQ(Ui().EditUDPPort->text().toStdString(), row.shownAfter);
    // Created and listening are separate states: a bind that fails on an occupied port still
    // leaves a socket object, and no dialog reports it.
    EXPECT_TRUE(window->Session().UdpSocketCreated());
    if (std::string(row.shownAfter) == "9632" && held) {
        EXPECT_FALSE(window->Session().UdpListening()); // tried 9632, which is held
        EXPECT_EQ(Ui().ShapeUDPState->BrushColor(), clRed);
    } else if (std::string(row.shownAfter) == "0") {
        EXPECT_TRUE(window->Session().UdpListening());
        // Port 0 asks the system to pick a free port, so the socket's real port is not 0 although
        // the field still shows "0".
        EXPECT_NE(ListenPort(), 0);
        EXPECT_EQ(Ui().ShapeUDPState->BrushColor(), clGreen);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ListenPortTest,
                         ::testing::Values(ListenPortRow{"Empty", "", "9632"},
                                           ListenPortRow{"NotANumber", "port", "9632"},
                                           ListenPortRow{"LeadingZeros", "09632", "9632"},
                                           ListenPortRow{"Zero", "0", "0"}),
                         RowName());

// 65535 is the largest 16-bit port number, the last accepted value; ShowFailureTest covers 65536,
// the first one refused.
TEST_F(StartupTest, HighestPortListens) {
    Build();
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::AnyIPv4, 65535, QUdpSocket::DontShareAddress))
        GTEST_SKIP() << "port 65535 is in use on this machine";
    // The probe only finds out whether the port is free. It has to let go before show(), or the
    // window would compete with it for the same port.
    probe.close();
    Ui().EditUDPPort->setText(QStringLiteral("65535"));
    window->show();
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_TRUE(window->Session().UdpListening());
    EXPECT_EQ(ListenPort(), 65535);
}

// The field is the object name of the line edit that receives the bad text, and the message is the
// exact text of the one dialog expected.
struct ShowFailureRow {
    const char* name;
    const char* field;
    const char* text;
    const char* message;
};

class ShowFailureTest : public WindowTest, public ::testing::WithParamInterface<ShowFailureRow> {};

// Each failure ends the show step there: no UDP for the run, the lamp stays white and the
// port field keeps its text.
TEST_P(ShowFailureTest, ReportsAndLeavesUdpOff) {
    const ShowFailureRow& row = GetParam();
    Build();
    // Set before the row's own text, so that the port rows overwrite it. In the other rows it is a
    // valid port that must still read "0" at the end.
    Ui().EditUDPPort->setText(QStringLiteral("0"));
    // Only the missing device row needs the port opened at start; the others leave it off so that
    // their own field is the one thing that can fail.
    Ui().CBAutoOpen->setChecked(std::string(row.field) == "EditSerialName");
    // The lookup is by object name and its result is used at once, so a new row must name an
    // existing QLineEdit exactly.
    window->findChild<QLineEdit*>(QString::fromLatin1(row.field))
        ->setText(QString::fromUtf8(row.text));
    window->show();

    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{row.message});
    // Unlike an occupied port, which leaves a socket that is not listening, these failures come
    // before any socket is made, the port range check included.
    EXPECT_FALSE(window->Session().UdpSocketCreated());
    EXPECT_EQ(Ui().ShapeUDPState->BrushColor(), clWhite);
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);
    if (std::string(row.field) == "EditUDPPort")
        EXPECT_EQ(Ui().EditUDPPort->text().toStdString(), row.text);
    else
        EXPECT_EQ(Ui().EditUDPPort->text(), QStringLiteral("0"));

    // Go finds no socket: nothing is sent and nothing is shown.
    Ui().BGo->click();
    EXPECT_TRUE(robot.NothingWithin());
    // Still the single dialog from the show step; Go has added none.
    EXPECT_EQ(dialogs.texts.size(), 1u);
}

// "1,5" fails because a comma is no decimal point here, and "1e999" because it exceeds the range
// of a double, so it is refused like a typed infinity. For the port, text that is no number falls
// back to the default without a dialog (see ListenPortTest), while a number outside 0 to 65535 is
// an error.
INSTANTIATE_TEST_SUITE_P(
    Steps, ShowFailureTest,
    ::testing::Values(
        ShowFailureRow{"BadFactor", "EditBatVoltageConv", "1,5", "\"1,5\" is an invalid float."},
        ShowFailureRow{"BadThreshold", "EditBatVoltageTresh", "abc",
                       "\"abc\" is an invalid float."},
        ShowFailureRow{"NanFactor", "EditBatVoltageConv", "nan", "\"nan\" is an invalid float."},
        ShowFailureRow{"InfiniteFactor", "EditBatVoltageConv", "-inf",
                       "\"-inf\" is an invalid float."},
        ShowFailureRow{"InfiniteThreshold", "EditBatVoltageTresh", "1e999",
                       "\"1e999\" is an invalid float."},
        ShowFailureRow{"MissingDevice", "EditSerialName", "/dev/torvane-no-such-device",
                       "Could not open device /dev/torvane-no-such-device (no such device)."},
        ShowFailureRow{"PortTooHigh", "EditUDPPort", "65536", "Range check error."},
        ShowFailureRow{"PortFarTooHigh", "EditUDPPort", "70000", "Range check error."},
        ShowFailureRow{"PortNegative", "EditUDPPort", "-1", "Range check error."}),
    RowName());

// The factor is read before the threshold, and a failure does not undo what was read: 0.5 is in
// force while the threshold stays at 0.0, not at the design value of 10.
TEST_F(StartupTest, BadThresholdKeepsTheFactorAlreadyRead) {
    Build();
    Ui().EditBatVoltageConv->setText(QStringLiteral("0.5"));
    Ui().EditBatVoltageTresh->setText(QStringLiteral("abc"));
    window->show();
    EXPECT_DOUBLE_EQ(window->BatVoltageConvValue(), 0.5);
    EXPECT_DOUBLE_EQ(window->BatVoltageTreshValue(), 0.0);
}

TEST(StandardErrorDialog, TextAndTitle) {
    EXPECT_EQ(StandardErrorText(QStringLiteral("Range check error")),
              QStringLiteral("Range check error.\n\nPress OK to ignore and risk data corruption.\n"
                             "Press Abort to kill the program."));
    // "Already ends." has 13 characters, so the first 15 take in both line breaks and show that no
    // second full stop was added.
    EXPECT_EQ(StandardErrorText(QStringLiteral("Already ends.")).left(15),
              QStringLiteral("Already ends.\n\n"));
    // An empty message gets no full stop either; the text starts directly with the blank line.
    EXPECT_EQ(StandardErrorText(QString()),
              QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                             "Press Abort to kill the program."));
    EXPECT_EQ(StandardErrorTitle(),
              QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    EXPECT_FALSE(StandardErrorTitle().contains(QLatin1Char('/')));
}

TEST(StandardErrorDialog, RealDialogHasOkAsDefaultAndEscapeGoesOn) {
    // ShowErrorMessageBox blocks in the dialog's own event loop, so the checks are queued before
    // the call and run once that loop is turning. The key press at their end is what lets the call
    // return.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("title"));
        ASSERT_EQ(box->buttons().size(), 2);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&OK"));
        EXPECT_EQ(box->buttons().at(1)->text(), QStringLiteral("Abort"));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowErrorMessageBox(QStringLiteral("title"), QStringLiteral("text")),
              ErrorChoice::Ok);
}

// A device name such as "<b>x</b>" must show as typed, not as bold text or an image.
TEST(StandardErrorDialog, ShowsMarkupInTheTextLiterally) {
    const QString text = QStringLiteral("Could not open device <b>x</b><img src=\"y.png\">.");
    // Capturing by reference works because text lives until the call below returns, which is after
    // this timer has closed the box.
    QTimer::singleShot(0, [&text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // QMessageBox otherwise guesses the format and would render these tags. text() returns the
        // same string in both cases, so the format needs its own check.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), text);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    ShowErrorMessageBox(QStringLiteral("title"), text);
}

TEST(StandardErrorDialog, AbortButtonIsReported) {
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Index 1 is the Abort button, as the test of the real dialog above establishes.
        box->buttons().at(1)->click();
    });
    EXPECT_EQ(ShowErrorMessageBox(QStringLiteral("title"), QStringLiteral("text")),
              ErrorChoice::Abort);
}

// "Abort" ends the process with exit code 0: the shutdown stage runs (the settings are
// saved), the close stage does not.
TEST(StandardErrorDialogDeathTest, AbortEndsTheProgramAfterTheShutdownStage) {
    // The "fast" style forks here and runs just the statement in the child, instead of starting
    // the test binary again.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The bad factor makes show() report an error and the presenter answers Abort at once. Should
    // show() return after all, the child would exit with 3, so code 0 proves that the program
    // ended inside it. The empty pattern accepts whatever is printed.
    EXPECT_EXIT(
        {
            SetErrorPresenter([](const QString&, const QString&) { return ErrorChoice::Abort; });
            TFMain window;
            window.Controls().EditUDPIP->setText(QStringLiteral("127.0.0.1"));
            window.Controls().EditBatVoltageConv->setText(QStringLiteral("bad factor"));
            window.show();
            std::fprintf(stderr, "still running\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // The child wrote this file and the parent reads it, through the same relative path. The
    // unusable factor is in it as typed.
    QFile saved(QStringLiteral("config.ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("EditBatVoltageConv_Text=bad factor\r\n"));
}

} // namespace window_startup_test
} // namespace torvane::testing
