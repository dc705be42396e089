// Traffic log of the "Debug" page: received chunks shown as they came, bounded in rows.
#pragma once

#include "app/traffic_log_text.h"

#include <QPlainTextEdit>

#include <string_view>

namespace torvane {

// Most rows the log keeps. Rows are what the view displays: a line that wraps counts once per
// row, and the empty row after a final line break does not count.
inline constexpr int kTrafficLogMaxRows = 1000;

// Sets up a view for the log: undo off (removed text must not stay in memory), wrapping at the
// view's width anywhere in a line (raw traffic rarely has spaces), no text shaping (the font's
// family and size still follow the parent's), and no text.
void PrepareTrafficLogView(QPlainTextEdit& view);

// Appends a received chunk exactly as received, keeps the caret at the end with the newest text
// in view (unless the operator has scrolled back from the end: then the rows in view stay there
// until the view is scrolled to the end again), and trims the oldest displayed rows so that at most
// kTrafficLogMaxRows remain. Each byte is one character (Latin-1). CR LF, a lone CR and a lone LF
// are each one line break; a chunk that does not begin with one continues the last line. Control
// bytes other than tab and the line breaks show as their Unicode control pictures (NUL as U+2400,
// DEL as U+2421), and the C1 controls 0x80..0x9F as U+FFFD, so nothing received is invisible or
// reshapes the layout.
void AppendTrafficLog(QPlainTextEdit& view, std::string_view chunk);

// How wide the view shows each byte and where its rows wrap, for WithinRowCapacity.
TrafficLogRowMeasure MeasureTrafficLogRows(const QPlainTextEdit& view);

// Displayed rows of the log, counted as the bound counts them.
int TrafficLogRowCount(const QPlainTextEdit& view);

} // namespace torvane
