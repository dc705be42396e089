// The "Record" button of the "Debug" page: checking it asks for a file and records the live
// session into it; a permanent status-bar field names the file and its size while it records.
// A recording that stops by itself (a full disk, a removed folder) is shown in the standard
// dialog and the button goes off; the console goes on.
#pragma once

#include "app/recording_files.h"
#include "session/session_recorder.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QLabel;
class QPushButton;
class QStatusBar;

namespace torvane {

// "Recording: run.trec · 1.2 MB".
QString RecordingStatusText(const QString& fileName, std::uint64_t bytes);

class RecordControl : public QObject {
    Q_OBJECT
public:
    RecordControl(QPushButton& button, QStatusBar& statusBar, ConsoleSession& session,
                  FileChooser chooser);
    ~RecordControl() override;

    // What the button does: on asks for a file and starts, off stops. A start that is
    // cancelled or fails leaves the button off.
    void Toggled(bool on);
    // Records into `path`; the failure is shown in the standard dialog.
    bool Start(const QString& path);
    void Stop();
    // Updates the status field with the file's size; on the window's health timer.
    void ShowStatus();

    SessionRecorder& Recorder() { return recorder_; }
    QLabel& StatusField() { return *field_; }

private:
    void Stopped(const QString& reason);
    void ShowButton(bool on);

    QPushButton& button_;
    SessionRecorder recorder_;
    FileChooser chooser_;
    QLabel* field_; // the status bar's child
};

} // namespace torvane
