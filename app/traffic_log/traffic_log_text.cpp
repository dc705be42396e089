#include "app/traffic_log_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace torvane {

void AppendWithLineFeeds(std::string& text, std::string_view chunk) {
    for (auto cr = chunk.find('\r'); cr != std::string_view::npos; cr = chunk.find('\r')) {
        text.append(chunk.substr(0, cr));
        text += '\n';
        const bool pair = cr + 1 < chunk.size() && chunk[cr + 1] == '\n';
        chunk.remove_prefix(cr + (pair ? 2 : 1));
    }
    text.append(chunk);
}

TrafficLogTail SurvivingTail(std::string_view text, int maxRows) {
    // Lines that begin after a line break of `text` are lines of their own in the log; the one
    // before the first break continues the log's last line. An unfinished last line counts; the
    // empty one after a final break does not, like the empty row after it in the log.
    int lines = !text.empty() && text.back() != '\n' ? 1 : 0;
    for (auto lineFeed = text.rfind('\n'); lineFeed != std::string_view::npos;
         lineFeed = lineFeed == 0 ? std::string_view::npos : text.rfind('\n', lineFeed - 1)) {
        if (lines == maxRows)
            return {text.substr(lineFeed + 1), true};
        ++lines;
    }
    return {text, false};
}

namespace {

// Bytes that show as blank or move to a tab stop: a row's end may hold any number of them.
bool MayHang(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == 0xA0;
}

} // namespace

TrafficLogTail WithinRowCapacity(TrafficLogTail tail, int maxRows,
                                 const TrafficLogRowMeasure& measure) {
    const auto lastBreak = tail.text.rfind('\n');
    const std::string_view line =
        lastBreak == std::string_view::npos ? tail.text : tail.text.substr(lastBreak + 1);
    std::array<bool, 256> present{};
    for (const char c : line)
        present[static_cast<unsigned char>(c)] = true;
    double narrowest = INFINITY;
    for (std::size_t byte = 0; byte < present.size(); ++byte)
        if (present[byte] && !MayHang(static_cast<unsigned char>(byte)))
            narrowest = std::min(narrowest, measure.advance[byte]);
    if (!(narrowest > 0) || std::isinf(narrowest))
        return tail;
    const double perRow = std::floor(std::max(measure.rowWidth, 0.0) / narrowest) + 1;
    const double most = perRow * maxRows;
    std::int64_t counted = 0;
    for (std::size_t at = line.size(); at > 0; --at) {
        if (MayHang(static_cast<unsigned char>(line[at - 1])))
            continue;
        if (static_cast<double>(++counted) >= most)
            return {line.substr(at - 1), true};
    }
    return tail;
}

} // namespace torvane
