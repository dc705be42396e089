// Choosing recording files: the proposed name of a new recording, the folder the operator
// used last (kept in recording.ini beside config.ini, since config.ini's keys are fixed), and
// the file dialogs behind a seam that tests replace.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

namespace torvane {

// The extension of a recording file.
inline constexpr const char* kRecordingExtension = ".trec";
// The file, in the working folder, that keeps the last folder a recording was saved in or
// opened from.
inline constexpr const char* kRecordingFolderStore = "recording.ini";

// "torvane-2026-12-16T09-40-00.trec" for a recording started at that local time.
QString ProposedRecordingName(const QDateTime& start);

// The folder of the last recording saved or opened; the working folder before the first.
QString LastRecordingFolder();
void RememberRecordingFolder(const QString& filePath);

// ExportRecording picks a recording to export, SaveMcap the MCAP file it is exported to.
enum class FileChoice { SaveRecording, OpenRecording, ExportRecording, SaveMcap };
// Asks for a file, starting at `proposed` (a file path to save to, or a folder to open from);
// an empty result means the operator cancelled.
using FileChooser = std::function<QString(FileChoice choice, const QString& proposed)>;
// The standard file dialogs, parented to `parent`.
FileChooser DialogFileChooser(QWidget& parent);

} // namespace torvane
