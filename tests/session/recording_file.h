// Test helper: a recording file read back with the recording reader, each record holding its
// own text, so that tests compare what was recorded with what they expect.
#pragma once

#include "channels/recording_format.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace torvane::testing {

struct Record {
    std::int64_t timeMicros = 0;
    RecordDirection direction = RecordDirection::Received;
    RecordLink link = RecordLink::Serial;
    bool ignored = false;
    std::string senderAddress;
    std::uint16_t senderPort = 0;
    std::string bytes;
    bool operator==(const Record&) const = default;
};

// Records print as the line the recorder writes for them.
inline void PrintTo(const Record& record, std::ostream* os) {
    std::string line;
    AppendRecordLine(line, {record.timeMicros, record.direction, record.link, record.ignored,
                            record.senderAddress, record.senderPort, record.bytes});
    *os << line;
}

struct RecordingFile {
    std::optional<RecordingHeader> header;
    std::vector<Record> records;
    std::vector<RecordingReadError> errors;
    bool lastLineCut = false;
};

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline RecordingFile ReadRecordingFile(const std::string& path,
                                       CutLastLine cut = CutLastLine::Report) {
    const std::string text = FileBytes(path);
    RecordingReader reader(text, cut);
    RecordingFile file;
    file.header = reader.Header();
    RecordView view;
    std::string bytes;
    for (ReadStep step; (step = reader.Next(view, bytes)) != ReadStep::End;) {
        if (step == ReadStep::Error)
            file.errors.push_back(reader.Error());
        else
            file.records.push_back({view.timeMicros, view.direction, view.link, view.ignored,
                                    std::string(view.senderAddress), view.senderPort,
                                    std::string(view.bytes)});
    }
    file.lastLineCut = reader.LastLineCut();
    return file;
}

} // namespace torvane::testing
