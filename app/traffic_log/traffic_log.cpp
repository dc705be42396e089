// Traffic log: chunks go in at the end and old rows come out at the start, both as QTextCursor
// edits, so an append costs in proportion to the chunk. Rows are counted from the line counts the
// document keeps per block. Those are right only for blocks its layout has laid out (any other
// block counts as one row), so every block whose text an edit changes is laid out before counting.
#include "app/traffic_log.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariant>

#include <algorithm>

namespace torvane {
namespace {

// The viewport width a view not shown was last told of.
constexpr auto kHiddenWrapWidth = "trafficLogHiddenWrapWidth";

// Stand-ins for bytes that would otherwise be invisible or act on the layout.
constexpr char16_t kFirstControlPicture = u'\u2400'; // U+2400..U+241F for bytes 0x00..0x1F
constexpr char16_t kDeletePicture = u'\u2421';
constexpr char16_t kReplacementCharacter = u'\uFFFD';

QPlainTextDocumentLayout& LayoutOf(const QTextDocument& document) {
    // QPlainTextEdit accepts no document without this layout.
    return *qobject_cast<QPlainTextDocumentLayout*>(document.documentLayout());
}

bool IsLaidOut(const QTextBlock& block) {
    return block.layout()->lineCount() > 0;
}

void LayOutFrom(const QTextDocument& document, QTextBlock block) {
    const auto& layout = LayoutOf(document);
    for (; block.isValid(); block = block.next())
        layout.ensureBlockLayout(block);
}

int RowCount(const QTextDocument& document) {
    // A last block holding nothing but its end mark is the empty row after a final line break.
    const bool endsWithLineBreak = document.lastBlock().length() == 1;
    return document.lineCount() - (endsWithLineBreak ? 1 : 0);
}

// The character a byte other than CR shows as.
QChar ShownChar(unsigned char byte) {
    if (byte == '\n' || byte == '\t')
        return QChar(byte);
    if (byte < 0x20)
        return QChar(static_cast<char16_t>(kFirstControlPicture + byte));
    if (byte == 0x7F)
        return QChar(kDeletePicture);
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kReplacementCharacter);
    return QChar(byte); // Latin-1
}

// One character per byte. A CR LF pair, a lone CR and a lone LF each become "\n", which the
// document turns into a block break; a pair split over two chunks is two breaks.
QString ChunkText(std::string_view chunk) {
    QString text;
    text.reserve(static_cast<qsizetype>(chunk.size()));
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const auto byte = static_cast<unsigned char>(chunk[i]);
        if (byte == '\r') {
            text += u'\n';
            if (i + 1 < chunk.size() && chunk[i + 1] == '\n')
                ++i;
        } else {
            text += ShownChar(byte);
        }
    }
    return text;
}

// Returns the position where the text went in.
int InsertAtEnd(QTextDocument& document, const QString& text) {
    // Inside an edit block the cursor skips measuring its own x position, which would shape
    // the line a second time.
    QTextCursor end(&document);
    end.beginEditBlock();
    const int from = document.characterCount() - 1;
    end.setPosition(from);
    end.insertText(text);
    end.endEditBlock();
    return from;
}

bool ScrollBarDue(const QScrollBar& bar, const QWidget& view) {
    return bar.isVisibleTo(&view) != (bar.minimum() < bar.maximum());
}

void LayOutScrollBars(QPlainTextEdit& view) {
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&view, &layoutRequest);
}

// The view has its document wrap at the viewport's width when the viewport is resized, but a
// view that is not shown (the log on a page not in front) gets its resizes only once shown: until
// then its document would not wrap at all, and an unbroken line of any length would count as one
// row. Such a view is told its viewport's size, once for each width.
void WrapAtViewportWidth(QPlainTextEdit& view) {
    if (view.isVisible()) {
        if (view.property(kHiddenWrapWidth).isValid())
            view.setProperty(kHiddenWrapWidth, QVariant());
        return;
    }
    const QSize size = view.viewport()->size();
    if (view.property(kHiddenWrapWidth) == QVariant(size.width()))
        return;
    view.setProperty(kHiddenWrapWidth, size.width());
    QResizeEvent resize(size, QSize());
    QCoreApplication::sendEvent(view.viewport(), &resize);
}

// A scroll bar coming or going changes the width the rows wrap at. When one is due, have the view
// lay out its scroll bars now, so that rows are counted at the width the view will show them.
void SettleScrollBars(QPlainTextEdit& view) {
    if (ScrollBarDue(*view.verticalScrollBar(), view) ||
        ScrollBarDue(*view.horizontalScrollBar(), view)) {
        LayOutScrollBars(view);
        WrapAtViewportWidth(view);
    }
}

// Document position where the first `rows` displayed rows end: whole blocks with their line
// breaks, then the leading rows of the block the cut falls in. Whole blocks go by the line counts
// the document keeps, the same the bound counts with; only the block the cut falls in needs its
// lines.
int EndOfLeadingRows(const QTextDocument& document, int rows) {
    const int lastPosition = document.characterCount() - 1;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        if (rows < block.lineCount()) {
            LayoutOf(document).ensureBlockLayout(block);
            return block.position() + block.layout()->lineAt(rows).textStart();
        }
        rows -= block.lineCount();
        if (rows == 0)
            return std::min(block.position() + block.length(), lastPosition);
    }
    return lastPosition;
}

void RemoveLeadingRows(QTextDocument& document, int rows) {
    const int end = EndOfLeadingRows(document, rows);
    const bool cutInsideBlock = document.findBlock(end).position() != end;
    QTextCursor cut(&document);
    cut.beginEditBlock();
    cut.setPosition(end, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.endEditBlock();
    // A block that lost its leading rows is counted anew. A block that lost nothing keeps its
    // count, although Qt drops its layout along with the removal before it.
    if (cutInsideBlock)
        LayoutOf(document).ensureBlockLayout(document.firstBlock());
}

// Removes the oldest rows while more than kTrafficLogMaxRows remain, counting anew after each
// removal. Cutting whole rows leaves the rest of a wrapped line wrapped as before, so one pass
// normally does it; each pass removes at least one row, which bounds the loop. Returns the rows
// removed.
int TrimOldestRows(QTextDocument& document) {
    const int mostPasses = RowCount(document);
    int removed = 0;
    for (int pass = 0; pass < mostPasses; ++pass) {
        const int excess = RowCount(document) - kTrafficLogMaxRows;
        if (excess <= 0)
            break;
        RemoveLeadingRows(document, excess);
        removed += excess;
    }
    return removed;
}

// The view follows the newest text while the end is in view, within a row: the caret brought
// to the end (Ctrl+End) leaves the empty row after the last line break just below the view.
// The view scrolls itself without a signal, so where it is, not how it got there, decides.
constexpr int kEndSlackRows = 1;
// The scroll bar's end when the view last heard of it.
constexpr auto kLastMaximum = "trafficLogLastMaximum";

bool FollowsTheEnd(const QPlainTextEdit& view) {
    const QScrollBar& bar = *view.verticalScrollBar();
    return bar.value() >= bar.maximum() - kEndSlackRows;
}

// The view works out its scroll range late, after an append has shown the end: a view that
// was at the end stays there as the range grows.
void FollowTheEndUnlessScrolledBack(QPlainTextEdit& view) {
    QScrollBar* bar = view.verticalScrollBar();
    view.setProperty(kLastMaximum, bar->maximum());
    QObject::connect(bar, &QScrollBar::rangeChanged, &view, [&view, bar](int, int maximum) {
        const int before = view.property(kLastMaximum).toInt();
        view.setProperty(kLastMaximum, maximum);
        if (bar->value() >= before - kEndSlackRows)
            bar->setValue(maximum);
    });
}

void PlaceCaretAtEnd(QPlainTextEdit& view) {
    // The caret rides along with text inserted at its position, so usually it is there already.
    const QTextCursor caret = view.textCursor();
    if (caret.hasSelection() || !caret.atEnd())
        view.moveCursor(QTextCursor::End);
}

// Qt drops the layout of every block when the wrapping width or the text options change (the
// vertical scroll bar coming or going is enough) and lays out again only what it paints; a block
// out of sight would then count as one row. Appends and trims drop layouts only at the ends of the
// log, so a block in the middle without one, along with both ends, means such a change: that is
// when the whole log is laid out again. (In a log of a few blocks this also catches an ordinary
// edit, at the cost of laying out those few blocks.)
void KeepLaidOutAfterRelayout(QPlainTextEdit& view) {
    QTextDocument* document = view.document();
    QObject::connect(
        document->documentLayout(), &QAbstractTextDocumentLayout::update, &view, [document] {
            const QTextBlock middle = document->findBlockByNumber(document->blockCount() / 2);
            if (!IsLaidOut(document->firstBlock()) && !IsLaidOut(middle) &&
                !IsLaidOut(document->lastBlock()))
                LayOutFrom(*document, document->firstBlock());
        });
}

int AppendKeepingRows(QPlainTextEdit& view, std::string_view chunk, bool following) {
    QTextDocument& document = *view.document();
    // Each change of the vertical scroll bar's range has the view look at its scroll bars again
    // on the next turn of the event loop, which wakes the loop: with the log full, twice an
    // append (a row in, a row out). The view sets the scroll bar itself and needs none of its
    // signals back; SettleScrollBars does the looking instead, here and now.
    const QSignalBlocker quietScrollBar(view.verticalScrollBar());
    if (!view.isVisible()) {
        // Its viewport is laid out on its next resize, which a view not shown has yet to get.
        LayOutScrollBars(view);
        WrapAtViewportWidth(view);
    }
    if (!chunk.empty()) {
        const int from = InsertAtEnd(document, ChunkText(chunk));
        SettleScrollBars(view);
        LayOutFrom(document, document.findBlock(from));
    }
    if (following)
        PlaceCaretAtEnd(view);
    const int trimmed = TrimOldestRows(document);
    if (following)
        view.ensureCursorVisible();
    SettleScrollBars(view);
    return trimmed;
}

} // namespace

void PrepareTrafficLogView(QPlainTextEdit& view) {
    view.setUndoRedoEnabled(false);
    view.setReadOnly(false);
    view.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Raw traffic often has no spaces at all; searching a long unbroken line for word
    // boundaries on every append costs ten times more than breaking it anywhere.
    view.setWordWrapMode(QTextOption::WrapAnywhere);
    // Nor does it need kerning or ligatures: without shaping, a long line lays out in half the
    // time. Only the strategy is set, so the family and size still come from the parent.
    QFont unshaped;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    view.setFont(unshaped);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view.clear();
    KeepLaidOutAfterRelayout(view);
    FollowTheEndUnlessScrolledBack(view);
}

void AppendTrafficLog(QPlainTextEdit& view, std::string_view chunk) {
    // Scrolled back, the rows in view stay in view: the scroll bar counts rows, so it goes back
    // by the rows trimmed above them.
    const bool following = FollowsTheEnd(view);
    const int top = view.verticalScrollBar()->value();
    const int trimmed = AppendKeepingRows(view, chunk, following);
    if (!following)
        view.verticalScrollBar()->setValue(std::max(0, top - trimmed));
}

TrafficLogRowMeasure MeasureTrafficLogRows(const QPlainTextEdit& view) {
    TrafficLogRowMeasure measure;
    const QFontMetricsF metrics(view.document()->defaultFont());
    for (std::size_t byte = 0; byte < measure.advance.size(); ++byte)
        measure.advance[byte] =
            metrics.horizontalAdvance(ShownChar(static_cast<unsigned char>(byte)));
    // The rows wrap inside the document's margins, so the viewport is the wider bound.
    measure.rowWidth = view.viewport()->width();
    return measure;
}

int TrafficLogRowCount(const QPlainTextEdit& view) {
    return RowCount(*view.document());
}

} // namespace torvane
