// A file that grows by whole appends, for recordings: each append is handed to the system in
// one write, and one that fails is cut off again, so the file only ever ends after a whole
// append. Errors come back as the system's message. Paths and messages as Qt strings around
// AppendOnlyFile, which each system implements.
#pragma once

#include "platform/append_only_file.h"

#include <QString>

#include <optional>
#include <string_view>

namespace torvane::platform {

// An open file is closed without syncing it when this goes.
class AppendFile {
public:
    // Creates the file at `path`, or empties the one there, and opens it; an open file is
    // closed first. The system's message when that fails.
    std::optional<QString> Create(const QString& path);
    bool IsOpen() const { return file_.IsOpen(); }

    // Appends all of `bytes`. When the system takes only part of them (disk full, file size
    // limit) or none, the part is cut off again and the system's message is returned.
    std::optional<QString> Append(std::string_view bytes);

    // Whether `path` still leads to this open file: false once the file or a folder above it
    // was removed, renamed or replaced. One file-system check.
    bool StillAt(const QString& path) const;

    // Syncs the file's data to the disk and closes it; the system's message when the sync
    // failed (the file is closed all the same).
    std::optional<QString> Close();

private:
    AppendOnlyFile file_;
};

} // namespace torvane::platform
