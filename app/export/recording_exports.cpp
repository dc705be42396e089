/*
 * Turns a recording into a long CSV, a wide CSV or an MCAP file. The three exports follow one
 * order: refuse an unfit output, open the recording, open a QSaveFile, stream the converted data
 * into it, and commit last. RecordingFile supplies the input in blocks, so the recording need not
 * be held in memory whole. An early return skips the commit and leaves a file already at the
 * output path as it was. Errors come back as text, and an empty string means success.
 */
#include "app/recording_exports.h"

#include "channels/recording_csv.h"
#include "channels/recording_mcap.h"
#include "channels/recording_stream.h"
#include "channels/recording_wide_csv.h"
#include "platform/file_system_path.h"
#include "version/version.h"

#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane {
namespace {

QString ReadError(const QString& recordingPath, const RecordingReadError& error) {
    return QStringLiteral("%1: line %2: %3")
        .arg(recordingPath)
        .arg(error.lineNumber)
        .arg(QString::fromStdString(error.what));
}

// An output that is the recording, by another name or a link, would replace it; so would a
// device, a pipe or a socket by that name (as root even /dev/null) be replaced by a file.
QString RefusedOutput(const QString& recordingPath, const QString& outputPath) {
    const std::filesystem::path output = platform::FileSystemPath(outputPath);
    std::error_code error;
    // The error code overload does not throw. When the output does not exist yet, the comparison
    // yields false and the check goes on, so a new file is accepted.
    if (std::filesystem::equivalent(platform::FileSystemPath(recordingPath), output, error))
        return QStringLiteral("will not write over the recording %1: give another output file")
            .arg(recordingPath);
    // Links are followed here, so a link to a device is judged as the device. A path that does not
    // exist gives a status for which exists() is false, and it passes.
    const std::filesystem::file_status status = std::filesystem::status(output, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return QStringLiteral("will not write %1: it is not a regular file").arg(outputPath);
    return {};
}

QString CannotWrite(const QString& path, const QSaveFile& out) {
    return QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
}

// The recording opened for reading, each pass from the start.
class RecordingFile {
public:
    explicit RecordingFile(const QString& path, const std::atomic<bool>* cancel = nullptr)
        : file_(path), cancel_(cancel) {}
    QString Open() {
        if (file_.open(QIODevice::ReadOnly))
            return {};
        return QStringLiteral("cannot read %1: %2").arg(file_.fileName(), file_.errorString());
    }
    // The reader's callback points into this object, so the object must outlive the reader and
    // stay where it is. Readers share one file position: making a second one rewinds the file
    // under the first, so finish one pass before starting the next.
    RecordingStreamReader Reader() {
        file_.seek(0);
        return RecordingStreamReader(
            [this](char* data, std::size_t size) {
                // The flag is checked before each block, so a cancel takes effect at the next
                // read, not in the middle of one.
                if (cancel_ && cancel_->load())
                    return std::ptrdiff_t{-1}; // read as a failed read: the export ends
                return static_cast<std::ptrdiff_t>(file_.read(data, static_cast<qint64>(size)));
            },
            CutLastLine::Ignore);
    }

private:
    QFile file_;
    const std::atomic<bool>* cancel_;
};

} // namespace

QString ExportFramesCsv(const QString& recordingPath, const QString& csvPath,
                        const ChannelLabels& labels) {
    if (QString refused = RefusedOutput(recordingPath, csvPath); !refused.isEmpty())
        return refused;
    RecordingFile recording(recordingPath);
    if (QString error = recording.Open(); !error.isEmpty())
        return error;
    QSaveFile out(csvPath);
    if (!out.open(QIODevice::WriteOnly))
        return CannotWrite(csvPath, out);
    // Stays false after the first short or failed write. The callback returns nothing to the CSV
    // writer, so later text is still produced, but the && skips writing it, and the failure is
    // reported after the pass.
    bool written = true;
    RecordingStreamReader reader = recording.Reader();
    const auto error = WriteFramesCsv(
        reader,
        [&](std::string_view text) {
            written = written && out.write(text.data(), static_cast<qint64>(text.size())) ==
                                     static_cast<qint64>(text.size());
        },
        labels);
    if (error)
        return ReadError(recordingPath, *error); // QSaveFile drops the temporary file
    // A failed write must keep commit() from running, which the short circuit ensures; otherwise a
    // truncated file could replace a good one.
    if (!written || !out.commit())
        return CannotWrite(csvPath, out);
    return {};
}

QString ExportWideCsv(const QString& recordingPath, const QString& csvPath,
                      const ChannelLabels& labels) {
    if (QString refused = RefusedOutput(recordingPath, csvPath); !refused.isEmpty())
        return refused;
    RecordingFile recording(recordingPath);
    if (QString error = recording.Open(); !error.isEmpty())
        return error;
    // Two passes over the recording: the first finds the columns, because the header precedes the
    // rows and a channel may first appear late in the recording. The inner block ends the first
    // reader before the second rewinds the file.
    std::vector<WideCsvColumn> columns;
    {
        RecordingStreamReader reader = recording.Reader();
        if (const auto error = CollectWideCsvColumns(reader, columns))
            return ReadError(recordingPath, *error);
    }
    QSaveFile out(csvPath);
    if (!out.open(QIODevice::WriteOnly))
        return CannotWrite(csvPath, out);
    bool written = true;
    RecordingStreamReader reader = recording.Reader();
    const auto error = WriteWideCsv(reader, columns, labels, [&](std::string_view text) {
        written = written && out.write(text.data(), static_cast<qint64>(text.size())) ==
                                 static_cast<qint64>(text.size());
    });
    if (error)
        return ReadError(recordingPath, *error); // QSaveFile drops the temporary file
    if (!written || !out.commit())
        return CannotWrite(csvPath, out);
    return {};
}

QString ExportMcap(const QString& recordingPath, const QString& mcapPath, bool compressed,
                   const std::atomic<bool>* cancel,
                   const std::optional<McapChannelSettings>& channels) {
    if (QString refused = RefusedOutput(recordingPath, mcapPath); !refused.isEmpty())
        return refused;
    RecordingFile recording(recordingPath, cancel);
    if (QString error = recording.Open(); !error.isEmpty())
        return error;
    QSaveFile out(mcapPath);
    if (!out.open(QIODevice::WriteOnly))
        return CannotWrite(mcapPath, out);
    McapWriterOptions options;
    options.compression = compressed ? McapCompression::Zstd : McapCompression::None;
    options.library = std::string("torvane ") + kVersion;
    // Unlike the CSV callbacks, this one returns whether all the bytes were taken, so the writer
    // itself learns of a failed write.
    McapWriter writer(
        [&](std::string_view bytes) {
            return out.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                   static_cast<qint64>(bytes.size());
        },
        options);
    RecordingStreamReader reader = recording.Reader();
    // A cancelled export also leaves through here, because the reader sees the cancel as a failed
    // read.
    if (const auto error = channels ? WriteRecordingMcap(reader, writer, *channels)
                                    : WriteRecordingMcap(reader, writer))
        return ReadError(recordingPath, *error);
    // Finish() has to succeed before the commit. If the output file recorded an error, its own
    // text is reported, as it names the cause; otherwise the writer's message is used.
    if (const std::optional<std::string> failed = writer.Finish()) {
        if (out.error() != QFileDevice::NoError)
            return CannotWrite(mcapPath, out);
        return QStringLiteral("cannot write %1: %2").arg(mcapPath, QString::fromStdString(*failed));
    }
    if (!out.commit())
        return CannotWrite(mcapPath, out);
    return {};
}

} // namespace torvane
