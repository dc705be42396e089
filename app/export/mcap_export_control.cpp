/*
 * Runs an MCAP export on a worker thread so that the window stays responsive. A click asks for the
 * recording, then for the output, and either empty answer drops the request. The result comes back
 * to this object's own thread, where Ended frees the worker and reports. One flag, shared with the
 * worker, lets destruction cut an export short.
 */
#include "app/mcap_export_control.h"

#include "app/error_dialog.h"
#include "app/recording_exports.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

namespace torvane {

// Only the last suffix is replaced: run.2.log gives run.2.mcap in the same folder.
QString ProposedMcapPath(const QString& recordingPath) {
    const QFileInfo info(recordingPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".mcap"));
}

McapExportControl::McapExportControl(QPushButton& button, QStatusBar& statusBar,
                                     FileChooser chooser, ChannelSource channels)
    : button_(button), statusBar_(statusBar), chooser_(std::move(chooser)),
      channels_(std::move(channels)) {
    connect(&button_, &QPushButton::clicked, this, [this] { RunGuarded([this] { Clicked(); }); });
}

McapExportControl::~McapExportControl() {
    if (!worker_)
        return;
    // Set the flag before waiting, or the wait would last for the whole export. The thread must
    // have ended before the delete, since destroying a running QThread is fatal.
    cancel_->store(true);
    worker_->wait();
    delete worker_;
}

void McapExportControl::Clicked() {
    if (Running() || !chooser_)
        return;
    const QString recording = chooser_(FileChoice::ExportRecording, LastRecordingFolder());
    if (recording.isEmpty())
        return;
    RememberRecordingFolder(recording);
    const QString mcap = chooser_(FileChoice::SaveMcap, ProposedMcapPath(recording));
    if (mcap.isEmpty())
        return;
    Start(recording, mcap);
}

bool McapExportControl::Start(const QString& recording, const QString& mcap) {
    if (Running())
        return false;
    // Each export gets a new flag. The capture list below calls channels_() here, on the calling
    // thread, not in the worker.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    // The worker only reads and writes files; what it found comes back as a queued call.
    worker_ = QThread::create([this, recording, mcap, cancel = cancel_, channels = channels_()] {
        const QString error = ExportMcap(recording, mcap, true, cancel.get(), channels);
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, mcap, error] { Ended(mcap, error); }, Qt::QueuedConnection);
    });
    button_.setEnabled(false);
    statusBar_.showMessage(
        tr("Exporting %1 to %2…").arg(QFileInfo(recording).fileName(), QFileInfo(mcap).fileName()));
    worker_->start();
    return true;
}

void McapExportControl::Ended(const QString& mcap, const QString& error) {
    // This call can be delivered while the thread is still winding down, so wait before deleting
    // it.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    button_.setEnabled(true);
    if (error.isEmpty())
        statusBar_.showMessage(tr("Exported %1.").arg(QDir::toNativeSeparators(mcap)));
    else
        statusBar_.clearMessage();
    emit Finished(mcap, error);
    if (!error.isEmpty())
        ShowStandardError(error);
}

} // namespace torvane

#include "app/moc_mcap_export_control.cpp"
