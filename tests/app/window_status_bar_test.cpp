// The status bar gives way to the window: messages and fields are cut to the room there is,
// never widen the window, and a message that went by can be read again in the tooltip.
#include "window_fixture.h"

#include "app/elided_label.h"
#include "app/record_control.h"
#include "app/status_alert.h"

#include <QLabel>
#include <QStatusBar>

namespace torvane::testing {
namespace window_status_bar_test {

// One text for the status bar, with whether it is too long for the message field before any
// resizing.
struct TextRow {
    const char* name;
    QString text;
    bool elided; // at the window's start size
};

// Must stay above kTexts, which is built from it: objects in one source file are initialised from
// top to bottom.
const QString kLongSentence = QStringLiteral(
    "Driving: hold the arrow keys or W/A/S/D to drive, Shift for a quarter of the speed; "
    "letting go stops the robot. ");

const TextRow kTexts[] = {
    {"Short", QStringLiteral("Serial port opened."), false},
    {"Long", kLongSentence.repeated(2), true},
    {"VeryLong", kLongSentence.repeated(40), true},
};

class StatusBarTest : public WindowTest {
protected:
    // The start size is taken only after the pending events of showing have run, so a later
    // difference comes from the texts a test puts in.
    void SetUp() override {
        BuildAndShow();
        QCoreApplication::processEvents();
        startSize = window->size();
    }
    ElidedLabel& MessageField() {
        auto* field = window->findChild<ElidedLabel*>(QStringLiteral("StatusMessage"));
        EXPECT_NE(field, nullptr);
        return *field;
    }
    QStatusBar& Bar() { return *window->statusBar(); }
    // Lets the layouts settle as they do between two events.
    static void Settle() {
        // More than one round, because handling one layout request can post further events.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    QSize startSize;
};

class StatusTextTest : public StatusBarTest, public ::testing::WithParamInterface<TextRow> {};

TEST_P(StatusTextTest, MessageIsCutToTheRoomWithItsWholeTextInTheTooltip) {
    const TextRow& row = GetParam();
    Bar().showMessage(row.text);
    Settle();
    ElidedLabel& field = MessageField();
    EXPECT_EQ(window->size(), startSize);
    EXPECT_EQ(field.text(), row.text);
    EXPECT_EQ(field.Elided(), row.elided) << field.ShownText().toStdString();
    // A cut text ends in an ellipsis, which is not part of the message. Dropping that one
    // character must leave a true beginning of the message; an uncut text is compared whole.
    EXPECT_TRUE(row.text.startsWith(field.ShownText().chopped(row.elided ? 1 : 0)));
    EXPECT_LE(field.fontMetrics().horizontalAdvance(field.ShownText()), field.width());
    // Only the start is compared, since the tooltip also carries earlier messages after the
    // newest.
    EXPECT_TRUE(field.toolTip().startsWith(row.text));
}

TEST_P(StatusTextTest, PermanentFieldNeverWidensTheWindow) {
    const TextRow& row = GetParam();
    // Any field a panel adds: the recording's, and one of its own (as the alarm field is).
    QLabel& recording = window->Recording().StatusField();
    recording.setText(row.text);
    recording.show();
    // The status bar is the parent and deletes the label, so the test does not.
    auto* other = new QLabel(row.text, &Bar());
    Bar().addPermanentWidget(other);
    Bar().showMessage(row.text);
    Settle();
    // The recording field, the extra field and the message all hold the row's text at the same
    // moment, up to forty sentences each, and the window must still keep its size.
    EXPECT_EQ(window->size(), startSize);
    EXPECT_LE(Bar().geometry().right(), window->rect().right());
}

INSTANTIATE_TEST_SUITE_P(Texts, StatusTextTest, ::testing::ValuesIn(kTexts), RowName());

TEST_F(StatusBarTest, LastMessagesCanBeReadAgainAfterTheyWent) {
    for (const char* text : {"first", "second", "third"})
        Bar().showMessage(QString::fromLatin1(text));
    // Clearing empties the field but not the history, so the tooltip still lists all three.
    Bar().clearMessage();
    const QString tip = MessageField().toolTip();
    EXPECT_EQ(MessageField().text(), QString());
    const qsizetype third = tip.indexOf(QStringLiteral("third"));
    const qsizetype second = tip.indexOf(QStringLiteral("second"));
    const qsizetype first = tip.indexOf(QStringLiteral("first"));
    ASSERT_GE(first, 0) << tip.toStdString();
    EXPECT_LT(third, second); // newest first
    EXPECT_LT(second, first);
}

// Messages 0 to 29 are shown and the tooltip reaches back to 19, eleven texts with the newest
// included. The full stop after the number keeps a search from matching a longer number.
TEST_F(StatusBarTest, HistoryKeepsTheLastFewMessages) {
    for (int at = 0; at < 30; ++at)
        Bar().showMessage(QStringLiteral("message %1.").arg(at));
    const QString tip = MessageField().toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("message 29.")));
    EXPECT_TRUE(tip.contains(QStringLiteral("message 19.")));
    EXPECT_FALSE(tip.contains(QStringLiteral("message 18.")));
}

TEST_F(StatusBarTest, AlertIsRedInTheFieldUntilTheNextMessage) {
    ShowStatusAlert(Bar(), QStringLiteral("Stop not sent by UDP: no UDP socket is open."));
    Settle();
    // The colour is read from the palette, so pending style changes have to be applied to the
    // label first.
    MessageField().ensurePolished();
    EXPECT_EQ(MessageField().palette().color(QPalette::WindowText), QColor(Qt::red));
    // An ordinary message has to take the red away again, or it would look like an alert.
    Bar().showMessage(QStringLiteral("Serial port opened."));
    Settle();
    MessageField().ensurePolished();
    EXPECT_NE(MessageField().palette().color(QPalette::WindowText), QColor(Qt::red));
}

} // namespace window_status_bar_test
} // namespace torvane::testing
