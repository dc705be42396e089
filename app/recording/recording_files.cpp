/*
 * Builds the name proposed for a recording, keeps the last used folder in an ini file and puts
 * Qt's file dialogs behind one callable. The functions hold no state of their own: each opens the
 * store by a relative name, so it is looked up in the working folder of the moment.
 */
#include "app/recording_files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace torvane {
namespace {

constexpr const char* kLastFolderKey = "Folders/LastRecordingFolder";

QString RecordingFilter() {
    return QFileDialog::tr("Torvane recordings (*%1);;All files (*)")
        .arg(QLatin1String(kRecordingExtension));
}

} // namespace

QString ProposedRecordingName(const QDateTime& start) {
    // Hyphens replace the colons of the time, which Windows file names cannot hold; fixed-width
    // fields make the names sort by start time.
    return QStringLiteral("torvane-") + start.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) +
           QLatin1String(kRecordingExtension);
}

QString LastRecordingFolder() {
    const QSettings store(QLatin1String(kRecordingFolderStore), QSettings::IniFormat);
    const QString folder = store.value(QLatin1String(kLastFolderKey)).toString();
    // A missing key reads as an empty string, and a remembered folder may have been deleted since;
    // both fall back to the working folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void RememberRecordingFolder(const QString& filePath) {
    QSettings store(QLatin1String(kRecordingFolderStore), QSettings::IniFormat);
    // For "/data/run.trec" this stores "/data".
    store.setValue(QLatin1String(kLastFolderKey), QFileInfo(filePath).absolutePath());
}

FileChooser DialogFileChooser(QWidget& parent) {
    // The callable keeps a reference to the parent, so it must not be called once that widget is
    // gone.
    return [&parent](FileChoice choice, const QString& proposed) {
        switch (choice) {
        case FileChoice::SaveRecording:
            return QFileDialog::getSaveFileName(&parent, QFileDialog::tr("Record to"), proposed,
                                                RecordingFilter());
        case FileChoice::OpenRecording:
            return QFileDialog::getOpenFileName(&parent, QFileDialog::tr("Replay a recording"),
                                                proposed, RecordingFilter());
        case FileChoice::ExportRecording:
            return QFileDialog::getOpenFileName(&parent, QFileDialog::tr("Export a recording"),
                                                proposed, RecordingFilter());
        case FileChoice::SaveMcap:
            return QFileDialog::getSaveFileName(
                &parent, QFileDialog::tr("Export MCAP to"), proposed,
                QFileDialog::tr("MCAP files (*.mcap);;All files (*)"));
        }
        // Reached only for a value outside the enumeration, which then reads as a cancelled
        // choice.
        return QString();
    };
}

} // namespace torvane
