// A stop that cannot go out ("UDP Send Port" emptied) is said in red in the status bar and
// nowhere else: Stop, Escape from the window or from the error dialog, Stop while driving and
// closing open no dialog, and Escape in the error dialog closes that dialog, as Escape does.
#include "window_fixture.h"

#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace torvane::testing {
namespace window_stop_not_sent_test {

using torvane::testing::PrintTo;

constexpr char kStopNotSent[] = "Stop not sent by UDP: \"\" is an invalid integer.";

bool ShownInRed(const QStatusBar& bar) {
    return bar.styleSheet().contains(QLatin1String("red"));
}

struct StopRow {
    const char* name;
    std::function<void(TFMain&)> stop;
};

class StopNotSentTest : public WindowTest, public ::testing::WithParamInterface<StopRow> {};

TEST_P(StopNotSentTest, IsSaidInRedInTheStatusBarAndNoDialogOpens) {
    BuildAndShow();
    Ui().EditUDPSendPort->clear();
    GetParam().stop(*window);
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{});
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), kStopNotSent);
    EXPECT_TRUE(ShownInRed(*window->statusBar()));
}

INSTANTIATE_TEST_SUITE_P(Ways, StopNotSentTest,
                         ::testing::Values(StopRow{"StopButton",
                                                   [](TFMain& w) { w.Controls().BStop->click(); }},
                                           StopRow{"EscapeInAField",
                                                   [](TFMain& w) {
                                                       QTest::keyClick(w.Controls().EditUDPIP,
                                                                       Qt::Key_Escape);
                                                   }},
                                           // Stop turns "Drive" off, which says so; the stop's
                                           // failure stays the last word.
                                           StopRow{"StopWhileDriveIsOn",
                                                   [](TFMain& w) {
                                                       w.Controls().BDrive->click();
                                                       w.Controls().BStop->click();
                                                   }}),
                         RowName());

using StopNotSentWindowTest = WindowTest;

// The real dialog, as "Send UDP" shows it with the port empty; Escape pressed in it three times
// at most (then anything still open is closed). One dialog opens, and the first Escape closes it.
TEST_F(StopNotSentWindowTest, EscapeInTheErrorDialogClosesItAndOpensNoOther) {
    BuildAndShow();
    Ui().EditUDPSendPort->clear();
    int opened = 0;
    int open = 0;
    int mostOpenAtOnce = 0;
    SetErrorPresenter([&](const QString& title, const QString& text) {
        ++opened;
        mostOpenAtOnce = std::max(mostOpenAtOnce, ++open);
        const ErrorChoice choice = ShowErrorMessageBox(title, text);
        --open;
        return choice;
    });
    // Each press is a timer of its own: one pressed into a dialog that opens another waits
    // inside that dialog's loop, where the next still fires.
    constexpr int kEscapes = 3;
    constexpr int kPresses = 30;
    constexpr auto kPressInterval = 50ms;
    int escapes = 0;
    QObject hand;
    for (int press = 1; press <= kPresses; ++press)
        QTimer::singleShot(press * kPressInterval, &hand, [&escapes] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog && escapes < kEscapes) {
                ++escapes;
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else if (dialog) {
                dialog->close();
            }
        });
    Ui().BUDPSend->click();

    EXPECT_EQ(opened, 1) << "dialogs opened by " << escapes << " Escapes: " << opened - 1;
    EXPECT_EQ(mostOpenAtOnce, 1);
    EXPECT_EQ(escapes, 1) << "the first Escape did not close the dialog";
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), kStopNotSent);
    EXPECT_TRUE(ShownInRed(*window->statusBar()));
}

// Closing after Go with the port emptied since: the stop cannot go out by UDP and the window
// closes without a dialog.
TEST_F(StopNotSentWindowTest, ClosingWhenTheStopCannotGoOutOpensNoDialog) {
    BuildAndShow();
    Ui().BGo->click();
    ASSERT_EQ(robot.Next().data(), QByteArray("S006405DCS016405DC"));
    Ui().EditUDPSendPort->clear();
    window->close();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{});
    EXPECT_FALSE(window->isVisible());
}

} // namespace window_stop_not_sent_test
} // namespace torvane::testing
