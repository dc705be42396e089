// Traffic log: how chunks join, how bytes show, and the 1000-row bound counted in displayed rows.
#include "app/traffic_log.h"

#include "test_support/row_name.h"
#include "traffic_log_samples.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {
namespace traffic_log_test {

using namespace std::string_view_literals;
using testing::Chunked;
using testing::Frames;
using testing::Lines;
using testing::RowName;

constexpr int kDesignWidth = 370;
constexpr int kDesignHeight = 303;

// The view shown offscreen at its design size, so that wrapping happens at the real width.
class TrafficLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareTrafficLogView(view_);
        view_.resize(kDesignWidth, kDesignHeight);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    // One received chunk, then the event loop runs as it does between two receive events; that
    // is when the scroll bar comes and goes and the view repaints.
    void Receive(std::string_view chunk) {
        AppendTrafficLog(view_, chunk);
        QCoreApplication::processEvents();
    }

    QString Text() const { return view_.toPlainText(); }
    // The last line as the document holds it (Text() turns a no-break space into a space).
    QString LastLine() const { return view_.document()->lastBlock().text(); }

    // The rows as the view paints them, worked out apart from the document's own layout (which
    // must not be touched here, or a wrong count would be put right before it is checked): each
    // line laid out afresh with the view's font, wrap option and width. The empty row after a
    // final line break is left out.
    std::vector<QString> DisplayedRows() const {
        const QTextDocument& document = *view_.document();
        // The view wraps its text at the width of its viewport, less the margin on each side.
        const qreal width = view_.viewport()->width() - 2 * document.documentMargin();
        std::vector<QString> rows;
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            if (block == document.lastBlock() && text.isEmpty())
                break;
            QTextLayout lines(text, document.defaultFont(), view_.viewport());
            lines.setTextOption(document.defaultTextOption());
            lines.beginLayout();
            for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
                line.setLineWidth(width);
                rows.push_back(text.mid(line.textStart(), line.textLength()));
            }
            lines.endLayout();
        }
        return rows;
    }

    // The log's own count must be the displayed count; returns it.
    int CheckedRowCount() const {
        const int counted = TrafficLogRowCount(view_);
        EXPECT_EQ(counted, static_cast<int>(DisplayedRows().size()));
        return counted;
    }

    void ExpectCaretAtEnd() const {
        const QTextCursor caret = view_.textCursor();
        EXPECT_FALSE(caret.hasSelection());
        EXPECT_EQ(caret.position(), view_.document()->characterCount() - 1);
    }

    QPlainTextEdit view_;
};

// The log starts empty: the view's name is no traffic.
TEST_F(TrafficLogTest, PreparedViewIsEmpty) {
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(CheckedRowCount(), 0);
    EXPECT_FALSE(view_.isReadOnly());
}

// The log skips text shaping for speed, but takes the window's font like any other control.
TEST(TrafficLogFontTest, ViewKeepsFollowingItsParentsFont) {
    QWidget parent;
    auto* view = new QPlainTextEdit(&parent);
    PrepareTrafficLogView(*view);
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(12);
    parent.setFont(font);
    EXPECT_EQ(view->font().family(), font.family());
    EXPECT_EQ(view->font().pixelSize(), 12);
    EXPECT_TRUE(view->font().styleStrategy() & QFont::PreferNoShaping);
}

TEST_F(TrafficLogTest, FirstFrameLandsOnTheFirstLineWithTheCaretAfterIt) {
    Receive("V0000001A");
    EXPECT_EQ(Text(), "V0000001A");
    EXPECT_EQ(CheckedRowCount(), 1);
    ExpectCaretAtEnd();
}

struct JoinCase {
    const char* name;
    std::vector<std::string_view> chunks;
    const char16_t* logged;
};

void PrintTo(const JoinCase& row, std::ostream* out) {
    *out << row.name;
}

class TrafficLogJoinTest : public TrafficLogTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(TrafficLogJoinTest, ChunksFollowEachOtherWithNothingBetween) {
    for (const std::string_view chunk : GetParam().chunks)
        Receive(chunk);
    EXPECT_EQ(Text(), QString::fromUtf16(GetParam().logged));
    ExpectCaretAtEnd();
}

INSTANTIATE_TEST_SUITE_P(
    LineBreaks, TrafficLogJoinTest,
    ::testing::Values(JoinCase{"FrameSplitOverTwoChunks", {"V0000"sv, "001A"sv}, u"V0000001A"},
                      JoinCase{"ChunkBeginningWithLineBreak",
                               {"V0000001A"sv, "\nM00000010"sv},
                               u"V0000001A\nM00000010"},
                      JoinCase{"LoneLf", {"a\nb\nc"sv}, u"a\nb\nc"},
                      JoinCase{"LoneCr", {"a\rb\rc"sv}, u"a\nb\nc"},
                      JoinCase{"CrLfIsOneBreak", {"a\r\nb"sv}, u"a\nb"},
                      JoinCase{"CrLfSplitOverTwoChunksIsTwo", {"a\r"sv, "\nb"sv}, u"a\n\nb"},
                      JoinCase{"LfCrIsTwo", {"a\n\rb"sv}, u"a\n\nb"},
                      JoinCase{"CrCrLfIsTwo", {"a\r\r\nb"sv}, u"a\n\nb"},
                      JoinCase{"OnlyLineBreaks", {"\r\n"sv, "\r\n"sv}, u"\n\n"}),
    RowName());

struct ByteCase {
    const char* name;
    std::string_view bytes;
    const char16_t* shown;
};

void PrintTo(const ByteCase& row, std::ostream* out) {
    *out << row.name;
}

class TrafficLogByteTest : public TrafficLogTest, public ::testing::WithParamInterface<ByteCase> {};

TEST_P(TrafficLogByteTest, EachByteShowsAsOneCharacter) {
    Receive(GetParam().bytes);
    EXPECT_EQ(LastLine(), QString::fromUtf16(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TrafficLogByteTest,
    ::testing::Values(ByteCase{"PrintableAscii", "V0000001A*+-"sv, u"V0000001A*+-"},
                      ByteCase{"Tab", "a\tb"sv, u"a\tb"}, ByteCase{"Nul", "a\0b"sv, u"a\u2400b"},
                      ByteCase{"Escape", "\x1b"sv, u"\u241b"},
                      ByteCase{"FormFeedAndVerticalTab", "\f\v"sv, u"\u240c\u240b"},
                      ByteCase{"Delete", "\x7f"sv, u"\u2421"},
                      ByteCase{"C1Controls", "\x80\x85\x9f"sv, u"\ufffd\ufffd\ufffd"},
                      ByteCase{"Latin1Letters", "\xe9\xfc\xa0\xff"sv, u"\u00e9\u00fc\u00a0\u00ff"},
                      ByteCase{"InvalidUtf8", "\xc3("sv, u"\u00c3("}),
    RowName());

TEST_F(TrafficLogTest, EveryByteOtherThanALineBreakIsOneCharacterOnTheSameLine) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n')
            all += static_cast<char>(byte);
    Receive(all);
    ASSERT_EQ(view_.document()->blockCount(), 1);
    EXPECT_EQ(LastLine().size(), 254);
}

TEST_F(TrafficLogTest, UserTextStaysAndTheNextChunkGoesAtTheEnd) {
    Receive("V0000001A\n");
    view_.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&view_, "note ");
    ASSERT_EQ(Text(), "note V0000001A\n");
    Receive("M00000010");
    EXPECT_EQ(Text(), "note V0000001A\nM00000010");
    ExpectCaretAtEnd();
}

TEST_F(TrafficLogTest, UserSelectionGivesWayToTheCaretAtTheEnd) {
    Receive("V0000001A\n");
    QTextCursor selection(view_.document());
    selection.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    view_.setTextCursor(selection);
    Receive("M00000010");
    EXPECT_EQ(Text(), "V0000001A\nM00000010");
    ExpectCaretAtEnd();
}

TEST_F(TrafficLogTest, EmptyChunkChangesNoText) {
    Receive("V0000001A");
    Receive("");
    EXPECT_EQ(Text(), "V0000001A");
}

// The text at the top of the view.
QString TopLine(const QPlainTextEdit& view) {
    return view.cursorForPosition(QPoint(0, 0)).block().text();
}

// Scrolled back, the operator reads on undisturbed by what comes in; back at the end, the log
// follows the newest text again.
TEST_F(TrafficLogTest, ScrolledBackTheRowsInViewStayUntilTheEndIsInViewAgain) {
    QScrollBar& bar = *view_.verticalScrollBar();
    Receive(Lines(1, 200));
    ASSERT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    bar.setValue(50);
    QCoreApplication::processEvents();
    const QString top = TopLine(view_);
    ASSERT_EQ(top, "line 0051");
    Receive(Lines(201, 20));
    EXPECT_EQ(TopLine(view_), top);
    EXPECT_LT(bar.value(), bar.maximum());

    // Back to the end as an operator goes there: Ctrl+End.
    view_.setFocus();
    QTest::keyClick(&view_, Qt::Key_End, Qt::ControlModifier);
    Receive(Lines(221, 5));
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    ExpectCaretAtEnd();
    EXPECT_TRUE(Text().endsWith("line 0225\n"));
}

// Rows pushed out above the view take the scroll bar with them, so the rows in view stay.
TEST_F(TrafficLogTest, ScrolledBackInAFullLogTheRowsInViewStayAsOldOnesGo) {
    QScrollBar& bar = *view_.verticalScrollBar();
    Receive(Lines(1, kTrafficLogMaxRows));
    bar.setValue(500);
    QCoreApplication::processEvents();
    const QString top = TopLine(view_);
    ASSERT_EQ(top, "line 0501");
    Receive(Lines(1001, 30));
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    EXPECT_EQ(TopLine(view_), top);
    EXPECT_EQ(bar.value(), 470);
}

TEST_F(TrafficLogTest, ManyLinesInOneChunkLeaveTheLastThousand) {
    Receive(Lines(1, 1200));
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    EXPECT_EQ(Text().toStdString(), Lines(201, 1000));
    ExpectCaretAtEnd();
}

TEST_F(TrafficLogTest, LinesOneByOneIntoAFullLogPushOutOneLineEach) {
    Receive(Lines(1, 990));
    for (int n = 991; n <= 1050; ++n)
        Receive(Lines(n, 1));
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    EXPECT_EQ(Text().toStdString(), Lines(51, 1000));
}

TEST_F(TrafficLogTest, FullLogWithoutFinalBreakGrowsItsLastLine) {
    Receive(Lines(1, 999) + "last");
    ASSERT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    Receive("xyz");
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    EXPECT_EQ(Text().toStdString(), Lines(1, 999) + "lastxyz");
}

TEST_F(TrafficLogTest, FullLogEndingWithBreakLosesItsFirstLineToTheNextChunk) {
    Receive(Lines(1, 1000));
    ASSERT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    Receive("abc");
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    EXPECT_EQ(Text().toStdString(), Lines(2, 999) + "abc");
}

TEST_F(TrafficLogTest, WrappedLineInsideAChunkCountsAllItsRows) {
    Receive(Lines(1, 1000));
    ASSERT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    // The wrapped line ends up well above the part of the log in view.
    const std::string chunk = Frames(100) + "\n" + Lines(2001, 50);
    Receive(chunk);
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    EXPECT_TRUE(Text().endsWith(QString::fromLatin1(chunk)));
}

TEST_F(TrafficLogTest, LongLineWrapsIntoRowsThatCount) {
    Receive(Frames(100));
    EXPECT_GT(CheckedRowCount(), 5);
    // A "word" wider than the view breaks anywhere instead of scrolling sideways.
    EXPECT_EQ(view_.horizontalScrollBar()->maximum(), 0);
}

TEST_F(TrafficLogTest, OverTheBoundAWrappedLineLosesItsLeadingRowsAndKeepsTheRest) {
    const std::string wrapped = Frames(100);
    Receive("first\n" + wrapped + "\n" + Lines(1, 900));
    Receive(Lines(901, kTrafficLogMaxRows - CheckedRowCount()));
    ASSERT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    const std::vector<QString> before = DisplayedRows();
    ASSERT_EQ(before[0], "first");
    ASSERT_TRUE(QString::fromLatin1(wrapped).startsWith(before[1] + before[2] + before[3] +
                                                        before[4] + before[5] + before[6]));

    // Three new lines push out three rows at once: "first" and the first two rows of the
    // wrapped line. After that each new line pushes out the next row.
    Receive(Lines(2001, 3));
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    EXPECT_EQ(DisplayedRows().front(), before[3]);
    for (std::size_t pushed = 4; pushed <= 6; ++pushed) {
        Receive(Lines(2000 + static_cast<int>(pushed), 1));
        EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
        EXPECT_EQ(DisplayedRows().front(), before[pushed]) << "after " << pushed << " lines";
    }
    // The rest of the wrapped line is still there, wrapped as it was.
    const std::vector<QString> rows = DisplayedRows();
    EXPECT_TRUE(std::equal(before.begin() + 6, before.end(), rows.begin()));
    EXPECT_TRUE(QString::fromLatin1(wrapped).endsWith(view_.document()->firstBlock().text()));
}

// Regression: the vertical scroll bar came one turn of the event loop after the text had grown,
// narrowing the rows after they had been counted, which left some 40 rows too many.
TEST_F(TrafficLogTest, LineLongerThanTheBoundKeepsItsLastThousandRowsAtTheFinalWidth) {
    Receive("first\n");
    ASSERT_FALSE(view_.verticalScrollBar()->isVisible());
    const std::string line = Frames(6000, " "); // some 1200 rows at the design width
    Receive(line);
    ASSERT_TRUE(view_.verticalScrollBar()->isVisible());
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    const QString kept = Text();
    EXPECT_FALSE(kept.contains(u"first"));
    EXPECT_LT(kept.size(), static_cast<qsizetype>(line.size()));
    EXPECT_TRUE(QString::fromLatin1(line).endsWith(kept));
    ExpectCaretAtEnd();
}

// Regression: Qt drops every block's layout when the width changes and lays out again only what
// it paints, so each line out of sight counted as one row however many it wrapped into.
TEST_F(TrafficLogTest, NarrowerViewCountsItsRowsAtTheNewWidth) {
    std::string lines;
    for (int n = 1; n <= kTrafficLogMaxRows; ++n)
        lines += "V0000001A M00000010 N00000020\n";
    Receive(lines);
    ASSERT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    view_.resize(kDesignWidth / 3, kDesignHeight);
    QCoreApplication::processEvents();
    ASSERT_GT(DisplayedRows().size(), std::size_t{kTrafficLogMaxRows}) << "lines must now wrap";
    Receive("V0000001A");
    EXPECT_EQ(CheckedRowCount(), kTrafficLogMaxRows);
    EXPECT_TRUE(Text().endsWith(u"\nV0000001A"));
}

// Regression: a view never shown (the log on a page that is not in front) has had no resize, so
// its document did not wrap at all: an unbroken line counted as one row however long it grew.
TEST_F(TrafficLogTest, ViewNotShownYetKeepsTheRowsItWillShow) {
    QPlainTextEdit hidden;
    PrepareTrafficLogView(hidden);
    hidden.resize(kDesignWidth, kDesignHeight);
    for (const std::string& chunk : Chunked(Frames(6000), 900)) {
        AppendTrafficLog(hidden, chunk);
        Receive(chunk);
    }
    EXPECT_EQ(TrafficLogRowCount(hidden), kTrafficLogMaxRows);
    EXPECT_TRUE(hidden.toPlainText() == Text());
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    EXPECT_EQ(TrafficLogRowCount(hidden), kTrafficLogMaxRows);
}

TEST_F(TrafficLogTest, ScrollBarComesOnceTheLinesOverflowTheView) {
    for (int n = 1; n <= 40; ++n)
        Receive(Lines(n, 1));
    EXPECT_TRUE(view_.verticalScrollBar()->isVisible());
    EXPECT_GT(view_.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
}

// Scrolled away to the top of a full log, the operator keeps reading there; the newest text
// comes into view once they scroll back to the end.
TEST_F(TrafficLogTest, NewestTextComesIntoViewOnceTheUserScrollsBackToTheEnd) {
    Receive(Lines(1, 1100));
    QScrollBar& bar = *view_.verticalScrollBar();
    bar.setValue(0);
    Receive("V0000001A"); // a row in, the top row out: the view stays at the top
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(TopLine(view_), "line 0102");
    bar.setValue(bar.maximum());
    Receive("M00000010");
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.cursorRect()));
    ExpectCaretAtEnd();
}

TEST_F(TrafficLogTest, RemovedTextLeavesNothingToUndo) {
    Receive(Lines(1, 1200));
    EXPECT_FALSE(view_.document()->isUndoAvailable());
    EXPECT_FALSE(view_.document()->isUndoRedoEnabled());
}

} // namespace traffic_log_test
} // namespace torvane
