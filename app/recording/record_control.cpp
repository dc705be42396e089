/*
 * Drives a button and a status-bar field from a session recorder. A toggle leads through the file
 * chooser to the recorder, and the outcome is written back to the button and the field, while
 * failures go to the standard dialog. Whether a recording runs is asked of the recorder; the
 * button only mirrors the answer. A recording that stops by itself arrives through the recorder's
 * signal and leaves the button and the field as a manual stop does.
 */
#include "app/record_control.h"

#include "app/elided_label.h"
#include "app/error_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include <utility>

namespace torvane {
namespace {

constexpr int kRecordingFieldWidest = 240;

} // namespace

QString RecordingStatusText(const QString& fileName, std::uint64_t bytes) {
    // SI units count in thousands, so 1,200,000 bytes read "1.2 MB"; the C locale keeps the
    // decimal point whatever the system's language.
    return QObject::tr("Recording: %1 · %2")
        .arg(fileName, QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1,
                                                      QLocale::DataSizeSIFormat));
}

RecordControl::RecordControl(QPushButton& button, QStatusBar& statusBar, ConsoleSession& session,
                             FileChooser chooser)
    : button_(button), recorder_(session), chooser_(std::move(chooser)),
      field_(new ElidedLabel(&statusBar)) {
    field_->setObjectName(QStringLiteral("RecordingField"));
    // A long file name is cut, whole in the tooltip, and leaves the link fields their room.
    field_->setMaximumWidth(kRecordingFieldWidest);
    statusBar.addPermanentWidget(field_);
    field_->hide();
    connect(&recorder_, &SessionRecorder::Stopped, this, &RecordControl::Stopped);
    connect(&recorder_, &SessionRecorder::SyncFailed, this,
            [](const QString& reason) { ShowStandardError(reason); });
}

// The recording ends with the window; what waits is written out.
RecordControl::~RecordControl() = default;

void RecordControl::Toggled(bool on) {
    if (!on) {
        Stop();
        return;
    }
    // Being switched on during a recording must not ask for a second file.
    if (recorder_.Recording())
        return;
    const QString proposed =
        QDir(LastRecordingFolder()).filePath(ProposedRecordingName(QDateTime::currentDateTime()));
    const QString path = chooser_ ? chooser_(FileChoice::SaveRecording, proposed) : QString();
    // Start has already shown its own error by then, and a cancelled choice needs none.
    if (path.isEmpty() || !Start(path))
        ShowButton(false);
}

bool RecordControl::Start(const QString& path) {
    const RecorderResult started = recorder_.Start(path);
    if (!started.Ok()) {
        ShowStandardError(started.error);
        return false;
    }
    // Remembered only after a successful start, so a folder that could not be written to is not
    // proposed next time.
    RememberRecordingFolder(path);
    ShowButton(true);
    field_->show();
    ShowStatus();
    return true;
}

void RecordControl::Stop() {
    const RecorderResult stopped = recorder_.Stop();
    // Button and field are reset before the result is looked at, so a stop that reports an error
    // still leaves both off.
    ShowButton(false);
    field_->hide();
    if (!stopped.Ok())
        ShowStandardError(stopped.error);
}

void RecordControl::ShowStatus() {
    if (recorder_.Recording())
        field_->setText(
            RecordingStatusText(QFileInfo(recorder_.Path()).fileName(), recorder_.BytesWritten()));
}

void RecordControl::Stopped(const QString& reason) {
    ShowButton(false);
    field_->hide();
    ShowStandardError(reason);
}

// The button shows the state without running its own handler again.
void RecordControl::ShowButton(bool on) {
    const QSignalBlocker blocker(button_);
    button_.setChecked(on);
}

} // namespace torvane

#include "app/moc_record_control.cpp"
