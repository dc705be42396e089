// The MCAP export as the window runs it: on a worker thread that the window gives up when it
// goes. Given up, the export ends as a failed one and leaves no file, not half of one.
#include "app/recording_exports.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace torvane {
namespace recording_exports_test {

TEST(RecordingExports, AnMcapExportGivenUpLeavesNoFile) {
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                   "0 rx udp 192.168.1.79:4210 V00000C6E\\r\\n\n");
    }
    for (const bool givenUp : {false, true}) {
        const QString mcap =
            dir.filePath(givenUp ? QStringLiteral("given-up.mcap") : QStringLiteral("whole.mcap"));
        const std::atomic<bool> cancel{givenUp};
        const QString error = ExportMcap(recording, mcap, true, &cancel);
        EXPECT_EQ(error.isEmpty(), !givenUp) << error.toStdString();
        EXPECT_EQ(QFile::exists(mcap), !givenUp);
    }
}

} // namespace recording_exports_test
} // namespace torvane
