// The MCAP export read by another implementation: a realistic recording (frames on both links,
// serial frames split across chunks, markers, sent messages, ignored datagrams with binary
// bytes, enough frames for several chunks) is exported by the torvane program and read with
// @mcap/core (tests/mcap_reader, installed by `npm ci` there): through the summary and indexes,
// and again from start to end with every CRC checked. What the reader finds must be what the
// recording holds: every topic's message count, sums over every frame, a CRC over every chunk's
// bytes, and samples of values and times. A file the reader refuses fails the test.
#include "alarm_recording_sample.h"
#include "channels/channels.h"
#include "channels/crc32.h"
#include "channels/recording_format.h"
#include "mcap_reference_read.h"
#include "test_support/program_run.h"
#include "test_support/row_name.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace torvane {
namespace mcap_reference_reader_test {

using torvane::testing::Finished;
using torvane::testing::PrintTo;
using namespace std::chrono;

// Both numbers must match what the reader keeps, since the sizes of `first` and `last` are checked
// against them.
constexpr std::size_t kSamplesFirst = 20; // as read_mcap.js keeps them
constexpr std::size_t kSamplesLast = 5;

// One expected message. A bytes topic leaves `raw` and `marker` at 0 and a frame topic leaves
// `bytes` empty, so one loop can total either kind.
struct Message {
    std::uint64_t time = 0;
    std::string bytes;    // bytes topics
    std::int32_t raw = 0; // frame topics
    std::int32_t marker = 0;
};

// What the file should hold, per topic, worked out from the recording with the decoder alone.
struct Expected {
    // Keyed by full topic name, such as "/udp/V", with messages in recording order. An entry
    // appears with its first message, so no topic here is empty.
    std::map<std::string, std::vector<Message>> topics;
};

// The fraction of a second is not zero, so an export that dropped it would give wrong times.
const RecordingWallTime kStart =
    sys_days{year{2026} / 12 / 16} + hours{9} + minutes{40} + microseconds{123'456};

// A letter and eight uppercase hex digits: Frame('V', 3000) gives "V00000BB8". These nine
// characters and the closing NUL fit in `text`.
std::string Frame(char letter, std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%08X", letter, value);
    return text;
}

// The recording's text and what its export should hold.
std::pair<std::string, Expected> RealisticRecording() {
    std::string text;
    AppendHeaderLine(text, {kRecordingVersion, kStart});
    Expected expected;
    // The start's tick count is taken as microseconds, like the record times, so one factor of
    // 1000 turns the sum into nanoseconds.
    const auto nanos = [](std::int64_t micros) {
        return static_cast<std::uint64_t>((kStart.time_since_epoch().count() + micros) * 1000);
    };
    // The decoder callbacks and `add` share this clock by reference, so a frame gets the time of
    // the record that completed it, not of the one where it began.
    std::int64_t now = 0;
    // `link` is copied into the callback because the parameter is gone once decoderFor returns;
    // the other captures refer to locals that outlive both decoders' use.
    const auto decoderFor = [&](std::string link) {
        return [&expected, &now, &nanos, link](char letter, std::int32_t value,
                                               std::int32_t marker) {
            expected.topics["/" + link + "/" + letter].push_back({nanos(now), {}, value, marker});
        };
    };
    TChannels serial(decoderFor("serial"), 8);
    TChannels udp(decoderFor("udp"), 8);
    serial.DropFrameUnderWay();
    udp.DropFrameUnderWay();
    // Writes one record and notes what the export should hold for it: the raw bytes on `topic`,
    // then any frames that the link's decoder finishes while being fed. Sent and ignored records
    // are not fed, so they add no frames. Each link has its own decoder, which lets a split serial
    // frame survive the UDP records in between.
    const auto add = [&](RecordView record, const std::string& topic) {
        // Replaces the 0 that the calls below pass as the time.
        record.timeMicros = now;
        AppendRecordLine(text, record);
        expected.topics[topic].push_back({nanos(now), std::string(record.bytes)});
        if (record.direction == RecordDirection::Received && !record.ignored)
            (record.link == RecordLink::Serial ? serial : udp).Feed(record.bytes);
    };

    // 12,000 frames with the letters M, N and G in turn. Every 500th, from the first on, has a "+"
    // marker after its digits, 24 in all.
    std::string serialStream;
    for (std::uint32_t i = 0; i < 12'000; ++i)
        serialStream += Frame("MNG"[i % 3], i * 7) + (i % 500 == 0 ? "+\r\n" : "\r\n");
    std::size_t serialAt = 0;
    for (std::uint32_t i = 0; i < 400; ++i) {
        // Steps of 997 to 1009 microseconds keep time rising unevenly; the records added in one
        // pass share the same time.
        now += 997 + i % 13;
        // Every fourth datagram holds two frames with nothing between them: the first is
        // "V00000BB8M000005DC". `i` ends at 399, so the unsigned 1500 - i cannot wrap.
        const std::string datagram =
            Frame('V', 3000 + i) + (i % 4 == 0 ? Frame('M', 1500 - i) : std::string());
        add({0, RecordDirection::Received, RecordLink::Udp, false, "::1", 4210, datagram},
            "/udp/received");
        // Serial chunks of uneven length, so frames break across records.
        const std::size_t length = 300 + (i * 37) % 500;
        // The first chunk is 300 bytes: one 12-byte line, 26 lines of 11 bytes and the first two
        // characters of the next frame. The stream runs out before the loop does; `serialAt` then
        // equals its size, where substr gives an empty string instead of throwing.
        const std::string chunk = serialStream.substr(serialAt, length);
        serialAt += chunk.size();
        if (!chunk.empty())
            add({0, RecordDirection::Received, RecordLink::Serial, false, {}, 0, chunk},
                "/serial/received");
        if (i % 40 == 0)
            add({0, RecordDirection::Sent, RecordLink::Udp, false, {}, 0, "S00FF0000S01FF0000"},
                "/udp/sent");
        if (i % 90 == 0)
            add({0, RecordDirection::Sent, RecordLink::Serial, false, {}, 0, "R0000\r"},
                "/serial/sent");
        // The explicit length of 12 keeps the NUL and the two bytes after it. The text starts like
        // a valid frame, so decoding an ignored datagram would raise the count of /udp/V.
        if (i % 70 == 0)
            add({0, RecordDirection::Received, RecordLink::Udp, true, "127.0.0.1", 5000,
                 std::string("V00000001\0\xFF\n", 12)},
                "/udp/ignored");
    }
    return {text, expected};
}

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The cast matters where char is signed: 0xFF would otherwise be -1 and index before the
    // digits.
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
}

// "/udp/V": frames; "/udp/received": bytes.
bool IsFrameTopic(const std::string& topic) {
    // The slash and one letter make 2: "/udp/V" is 6 long with its last slash at 4. This holds
    // only while channels keep their letters; "/udp/Temperature" would count as bytes.
    return topic.size() - topic.rfind('/') == 2;
}

void ExpectSample(const QJsonObject& got, const Message& want, bool frame, const std::string& at) {
    EXPECT_EQ(got[QStringLiteral("time")].toString().toStdString(), std::to_string(want.time))
        << at;
    if (!frame) {
        EXPECT_EQ(got[QStringLiteral("hex")].toString().toStdString(), Hex(want.bytes)) << at;
        return;
    }
    const QJsonObject json = got[QStringLiteral("json")].toObject();
    EXPECT_EQ(json[QStringLiteral("raw")].toInteger(), want.raw) << at;
    // With no channels.ini there is no scale or unit, so the value equals the raw count.
    EXPECT_EQ(json[QStringLiteral("value")].toInteger(), want.raw) << at;
    EXPECT_EQ(json[QStringLiteral("marker")].toInteger(), want.marker) << at;
    EXPECT_EQ(json[QStringLiteral("unit")].toString(), QString()) << at;
}

struct CompressionCase {
    std::string name;
    QStringList options;
    QString compression; // as chunk indexes name it
};

class McapReferenceReader : public ::testing::TestWithParam<CompressionCase> {};

void WriteFile(const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
}

// The recording exported by the program, in the test's working folder (where channels.ini and
// config.ini are read from), and what the reference reader found in the file.
void ExportAndRead(const std::string& text, const QStringList& options, QJsonObject& got) {
    // The folder goes when this function returns, so the reader has to run here; `got` keeps what
    // it found.
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    const QString mcap = dir.filePath(QStringLiteral("run.mcap"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(recording, text));
    const Finished exported = torvane::testing::RunProgram(
        QStringLiteral(TORVANE_PROGRAM),
        QStringList{QStringLiteral("--export-mcap"), recording, mcap} + options);
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();

    ASSERT_NO_FATAL_FAILURE(torvane::testing::ReadWithReferenceReader(mcap, got));
}

// Without channels.ini the channels keep their letters, and no alarm is written.
TEST_P(McapReferenceReader, ReadsEveryMessageOfTheExport) {
    const auto [text, expected] = RealisticRecording();
    QJsonObject got;
    ASSERT_NO_FATAL_FAILURE(ExportAndRead(text, GetParam().options, got));

    std::size_t total = 0;
    for (const auto& [topic, messages] : expected.topics)
        total += messages.size();
    // Guards the test itself: a recording that decoded to few frames would make the comparisons
    // below prove little.
    EXPECT_GT(total, 10'000u);
    const QJsonObject statistics = got[QStringLiteral("statistics")].toObject();
    EXPECT_EQ(statistics[QStringLiteral("messageCount")].toString().toStdString(),
              std::to_string(total));
    // The total is checked twice, from the statistics above and from the records met when reading
    // from start to end.
    EXPECT_EQ(
        got[QStringLiteral("streamedRecords")].toObject()[QStringLiteral("Message")].toInteger(),
        static_cast<qint64>(total));
    EXPECT_GE(got[QStringLiteral("chunks")].toInt(), 2);
    EXPECT_EQ(got[QStringLiteral("compressions")].toArray(), QJsonArray{GetParam().compression});
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(got[QStringLiteral("summaryOffsets")].toArray(), (QJsonArray{3, 4, 8, 11}));
    EXPECT_TRUE(got[QStringLiteral("dataSectionCrcMatches")].toBool());
    EXPECT_TRUE(got[QStringLiteral("inOrder")].toBool());
    EXPECT_TRUE(got[QStringLiteral("library")].toString().startsWith(QStringLiteral("torvane ")));

    const QJsonObject topics = got[QStringLiteral("topics")].toObject();
    // Together with the lookup of each expected topic below, equal counts rule out extra topics,
    // /alarms among them.
    ASSERT_EQ(static_cast<std::size_t>(topics.size()), expected.topics.size());
    for (const auto& [topic, messages] : expected.topics) {
        const QJsonObject found = topics[QString::fromStdString(topic)].toObject();
        ASSERT_FALSE(found.isEmpty()) << topic;
        const bool frame = IsFrameTopic(topic);
        EXPECT_EQ(found[QStringLiteral("count")].toInteger(), static_cast<qint64>(messages.size()))
            << topic;
        EXPECT_EQ(found[QStringLiteral("messageEncoding")].toString(),
                  frame ? QStringLiteral("json") : QStringLiteral("x-torvane-bytes"))
            << topic;
        EXPECT_EQ(found[QStringLiteral("schemaName")].toString(),
                  frame ? QStringLiteral("torvane.Frame") : QString())
            << topic;
        std::int64_t rawSum = 0;
        std::int64_t markerSum = 0;
        // The CRC runs over the topic's messages joined in order, so lost, changed or swapped
        // bytes show. It does not see where one message ends; the count and the samples cover
        // that.
        Crc32 crc;
        std::size_t bytes = 0;
        for (const Message& message : messages) {
            rawSum += message.raw;
            markerSum += message.marker;
            crc.Update(message.bytes);
            bytes += message.bytes.size();
        }
        if (frame) {
            EXPECT_EQ(found[QStringLiteral("rawSum")].toString().toStdString(),
                      std::to_string(rawSum))
                << topic;
            EXPECT_EQ(found[QStringLiteral("markerSum")].toString().toStdString(),
                      std::to_string(markerSum))
                << topic;
        } else {
            EXPECT_EQ(found[QStringLiteral("bytes")].toInteger(), static_cast<qint64>(bytes))
                << topic;
            EXPECT_EQ(found[QStringLiteral("crc")].toInteger(), static_cast<qint64>(crc.Value()))
                << topic;
        }
        const QJsonArray first = found[QStringLiteral("first")].toArray();
        const QJsonArray last = found[QStringLiteral("last")].toArray();
        // A short topic gives all it has: /serial/sent holds 5 messages, so `first` and `last` are
        // the same five.
        ASSERT_EQ(static_cast<std::size_t>(first.size()), std::min(kSamplesFirst, messages.size()));
        ASSERT_EQ(static_cast<std::size_t>(last.size()), std::min(kSamplesLast, messages.size()));
        for (qsizetype i = 0; i < first.size(); ++i)
            ExpectSample(first[i].toObject(), messages[static_cast<std::size_t>(i)], frame,
                         topic + " first " + std::to_string(i));
        // Counts back from the end: of 400 messages with 5 kept, i = 0 is message 395 and i = 4 is
        // message 399.
        for (qsizetype i = 0; i < last.size(); ++i)
            ExpectSample(last[i].toObject(),
                         messages[messages.size() - static_cast<std::size_t>(last.size() - i)],
                         frame, topic + " last " + std::to_string(i));
    }
}

// The first row passes no option, so it also pins zstd as the default; without compression the
// name is empty.
INSTANTIATE_TEST_SUITE_P(Compressions, McapReferenceReader,
                         ::testing::Values(CompressionCase{"Zstd", {}, QStringLiteral("zstd")},
                                           CompressionCase{
                                               "None", {"--mcap-compression", "none"}, QString()}),
                         torvane::testing::RowName());

struct AlarmCase {
    std::string name;
    std::string channelsIni;
    QString temperatureTopic; // channel T's frames
    std::vector<torvane::testing::SampleAlarm> alarms;
};

class McapAlarmTopic : public ::testing::TestWithParam<AlarmCase> {};

// The alarms on /alarms as the reader finds them: each firing and clearing at its wall-clock
// time, with the torvane.Alarm schema; a recording that raises none has no such topic.
TEST_P(McapAlarmTopic, HoldsEachFiringAndClearingAtItsTime) {
    // Both files must be in place before the export runs. Opening for writing empties an existing
    // file, so nothing of an earlier row's text remains.
    ASSERT_NO_FATAL_FAILURE(WriteFile(QStringLiteral("channels.ini"), GetParam().channelsIni));
    ASSERT_NO_FATAL_FAILURE(
        WriteFile(QStringLiteral("config.ini"), torvane::testing::kAlarmSampleConfigIni));
    QJsonObject got;
    ASSERT_NO_FATAL_FAILURE(ExportAndRead(torvane::testing::AlarmSampleRecording(), {}, got));
    const QJsonObject topics = got[QStringLiteral("topics")].toObject();
    EXPECT_TRUE(topics.contains(GetParam().temperatureTopic)); // the map was read
    torvane::testing::ExpectAlarmMessages(got, GetParam().alarms);
    // The metadata belongs to the /alarms channel, so there is none to check when no alarm is
    // raised. MCAP metadata values are strings, hence "500" in quotes.
    if (!GetParam().alarms.empty()) {
        EXPECT_EQ(topics[QStringLiteral("/alarms")]
                      .toObject()[QStringLiteral("metadata")]
                      .toObject()[QStringLiteral("stale_time_ms")],
                  QStringLiteral("500"));
    }
}

// The second row switches stale and lost alarms off and sets limits the sample does not cross. It
// gives T no name, so the topic keeps the letter.
INSTANTIATE_TEST_SUITE_P(
    Recordings, McapAlarmTopic,
    ::testing::Values(AlarmCase{"Crossings", torvane::testing::kAlarmSampleChannelsIni,
                                QStringLiteral("/udp/Temperature"),
                                torvane::testing::AlarmSampleAlarms()},
                      AlarmCase{"NoCrossing",
                                "[T]\nhigh=1000\n[V]\nlow=1\n[alarms]\nstale=no\nlost=no\n",
                                QStringLiteral("/udp/T"),
                                {}}),
    torvane::testing::RowName());

} // namespace mcap_reference_reader_test
} // namespace torvane
