#include "app/traffic_log_text.h"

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

} // namespace torvane
