// What the MCAP export puts in the file: the wall-clock times of records, a topic per link and
// channel letter with JSON frames, bytes kept exact, and the labels' hook naming and converting.
// The whole file as a reader sees it is the reference reader's test.
#include "channels/recording_mcap.h"

#include "channels/mcap_alarm_topic.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

namespace torvane {
namespace recording_mcap_test {

using torvane::testing::PrintTo;
using namespace std::chrono;

// Recordings are exported into a string, and the tests look for the topics, schemas and message
// bytes in it. That works only without compression, so both export helpers choose None.
constexpr std::string_view kHeader = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";
// The largest time the file can hold, given for times that lie beyond it.
constexpr McapTime kLast = std::numeric_limits<McapTime>::max();

// The helpers here pass no chunk size, so their chunks get the default of 1024 * 1024 bytes.
McapWriterOptions Options(McapCompression compression, std::size_t chunkBytes = 1024 * 1024) {
    McapWriterOptions options;
    options.compression = compression;
    options.chunkBytes = chunkBytes;
    options.library = "t";
    return options;
}

struct TimeCase {
    std::string name;
    RecordingWallTime start;
    std::int64_t offsetMicros;
    McapTime nanos;
};

class RecordWallTimeTest : public ::testing::TestWithParam<TimeCase> {};

// The result is start plus offset in nanoseconds, held between 0 and kLast and never wrapped
// around.
TEST_P(RecordWallTimeTest, InNanosecondsSinceTheEpoch) {
    EXPECT_EQ(RecordWallTimeNanos(GetParam().start, GetParam().offsetMicros), GetParam().nanos);
}

// 1,800,000,000 s and 250 microseconds make 1,800,000,000,000,250,000 ns. Five seconds before the
// epoch plus one microsecond is still before it, so 0. The last row's offset fills a signed 64-bit
// number by itself: adding the one second of the start in microseconds would overflow.
INSTANTIATE_TEST_SUITE_P(
    Times, RecordWallTimeTest,
    ::testing::Values(TimeCase{"StartPlusOffset", RecordingWallTime{seconds{1'800'000'000}}, 250,
                               1'800'000'000'000'250'000u},
                      TimeCase{"BeforeTheEpochIsZero", RecordingWallTime{-seconds{5}}, 1, 0},
                      TimeCase{"PastTheLastIsTheLast",
                               RecordingWallTime{sys_days{year{9999} / 1 / 1}}, 0, kLast},
                      TimeCase{"AHugeOffsetIsTheLast", RecordingWallTime{seconds{1}},
                               std::numeric_limits<std::int64_t>::max(), kLast}),
    torvane::testing::RowName());

// The lambda is mutable because it shortens its own view with each call, and it returns 0 when
// nothing is left. It holds no copy of the text.
RecordingSource SourceOf(std::string_view text) {
    return [text](char* data, std::size_t size) mutable {
        const std::size_t count = std::min(size, text.size());
        std::copy_n(text.data(), count, data);
        text.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
}

// The export without compression, so the file's bytes show what the messages hold.
std::string Export(std::string_view recording, const ChannelLabels& labels = NoChannelLabels) {
    std::string file;
    McapWriter writer([&](std::string_view bytes) { return file.append(bytes), true; },
                      Options(McapCompression::None));
    RecordingStreamReader reader(SourceOf(recording));
    EXPECT_EQ(WriteRecordingMcap(reader, writer, labels), std::nullopt);
    EXPECT_EQ(writer.Finish(), std::nullopt);
    return file;
}

// Like Export, but with settings that carry a whole channel map, which is what brings alarms into
// the file.
std::string ExportWith(std::string_view recording, const McapChannelSettings& settings) {
    std::string file;
    McapWriter writer([&](std::string_view bytes) { return file.append(bytes), true; },
                      Options(McapCompression::None));
    RecordingStreamReader reader(SourceOf(recording));
    EXPECT_EQ(WriteRecordingMcap(reader, writer, settings), std::nullopt);
    // The file is complete only after Finish, so its result is checked before the string is
    // returned.
    EXPECT_EQ(writer.Finish(), std::nullopt);
    return file;
}

// Tells that the bytes occur somewhere in the file, not where or how often. The view's length
// counts, so a part may contain a NUL.
bool Holds(const std::string& file, std::string_view part) {
    return file.find(part) != std::string::npos;
}

// One record each of a received datagram, a serial chunk, a sent serial message and an ignored
// datagram. No datagram is sent, which the check for "/udp/sent" relies on.
const std::string kRecording = std::string(kHeader) +
                               "0 rx udp 127.0.0.1:4210 +V00000C6E\n"
                               "10 rx serial M000005DC\\r\\n\n"
                               "20 tx serial R0000\\r\n"
                               "30 rx udp-ignored 127.0.0.1:5000 hello\\x00\\xFF\n";

// Without labels the letter names the topic, value equals raw and the unit is empty. The + before
// V gives marker 1; M has none and gets 0.
TEST(RecordingMcapTest, FramesAsJsonOnATopicPerLinkAndLetter) {
    const std::string file = Export(kRecording);
    for (const std::string_view part :
         {std::string_view("/udp/V"), std::string_view("/serial/M"),
          std::string_view("{\"value\":3182,\"raw\":3182,\"marker\":1,\"unit\":\"\"}"),
          std::string_view("{\"value\":1500,\"raw\":1500,\"marker\":0,\"unit\":\"\"}"),
          FrameJsonSchema(), kFrameSchemaName})
        EXPECT_TRUE(Holds(file, part)) << part;
}

TEST(RecordingMcapTest, ChunksAndSentMessagesKeepTheirBytes) {
    const std::string file = Export(kRecording);
    // The escapes of the recording are undone: \x00\xFF becomes two bytes. The length 7 is given
    // because the view would otherwise end at the NUL after "hello".
    for (const std::string_view part :
         {std::string_view("/udp/received"), std::string_view("/serial/received"),
          std::string_view("/serial/sent"), std::string_view("/udp/ignored"),
          std::string_view("M000005DC\r\n"), std::string_view("R0000\r"),
          std::string_view("hello\0\xFF", 7), kBytesMessageEncoding})
        EXPECT_TRUE(Holds(file, part)) << part;
    // A kind of record that does not occur gets no topic.
    EXPECT_FALSE(Holds(file, "/udp/sent"));
}

TEST(RecordingMcapTest, LabelsNameTheTopicAndConvertTheValue) {
    const std::string file = Export(kRecording, [](char letter) -> std::optional<ChannelLabel> {
        if (letter != 'V')
            return std::nullopt;
        return ChannelLabel{"battery", "V", 0.25, 0.0};
    });
    // The name takes the letter's place in the topic, and 3182 * 0.25 gives 795.5 beside the
    // unchanged raw value. M has no label and keeps its letter.
    EXPECT_TRUE(Holds(file, "/udp/battery"));
    EXPECT_FALSE(Holds(file, "/udp/V"));
    EXPECT_TRUE(Holds(file, "{\"value\":795.5,\"raw\":3182,\"marker\":1,\"unit\":\"V\"}"));
    EXPECT_TRUE(Holds(file, "/serial/M"));
}

// A unit an old editor saved in Latin-1 ("\xB0C") is no UTF-8: the message stays valid JSON,
// the bad byte read as U+FFFD, as the live stream writes it.
TEST(RecordingMcapTest, AUnitThatIsNoUtf8GivesValidJson) {
    const std::string file = Export(kRecording, [](char letter) -> std::optional<ChannelLabel> {
        if (letter != 'V')
            return std::nullopt;
        // The literal is split because a hex escape takes in every hex digit after it, and C is
        // one.
        return ChannelLabel{"battery",
                            "\xB0"
                            "C",
                            1.0, 0.0};
    });
    // EF BF BD is U+FFFD in UTF-8; the C after the bad byte is kept.
    EXPECT_TRUE(Holds(file, "\"unit\":\"\xEF\xBF\xBD"
                            "C\"}"));
    EXPECT_FALSE(Holds(file, "\"unit\":\"\xB0"
                             "C\"}"));
}

TEST(RecordingMcapTest, AWrongLineEndsTheExportWithItsNumber) {
    // This writer drops the bytes, as only the reported error matters here.
    McapWriter writer([](std::string_view) { return true; });
    RecordingStreamReader reader(SourceOf(std::string(kHeader) + "0 rx udp - V1\nsoon\n"));
    const std::optional<RecordingReadError> error = WriteRecordingMcap(reader, writer);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->lineNumber, 3u);
}

// V below its low limit from the first frame; its name needs escaping in JSON.
TEST(RecordingMcapTest, AlarmsAreMessagesOfTheirOwnNamedByTheMap) {
    // 3182 * 0.0025 is 7.955, below the limit of 10, so the first V frame fires the low alarm with
    // repeat 0. The topic holds the name's quotes as they are; the JSON message escapes them.
    McapChannelSettings settings{ChannelMap::Defaults(0.0025, 10.0)};
    settings.map.Find('V')->name = "Akku \"A\"";
    const std::string file = ExportWith(kRecording, settings);
    for (const std::string_view part :
         {kAlarmTopic, kAlarmSchemaName, AlarmJsonSchema(), std::string_view("/udp/Akku \"A\""),
          std::string_view("stale_time_ms"),
          std::string_view("{\"id\":1,\"event\":\"fired\",\"repeat\":0,\"link\":\"udp\","
                           "\"letter\":\"V\",\"channel\":\"Akku \\\"A\\\"\","
                           "\"limit\":\"low\",\"value\":7.955,\"limit_value\":10}")})
        EXPECT_TRUE(Holds(file, part)) << part;
}

TEST(RecordingMcapTest, WithoutAnAlarmThereIsNoAlarmTopic) {
    // Neither way may leave a trace of alarms: Export passes labels and no map, and the default
    // map has no limit that these frames break.
    for (const bool withMap : {false, true}) {
        const std::string file =
            withMap ? ExportWith(kRecording, {ChannelMap::Defaults()}) : Export(kRecording);
        EXPECT_FALSE(Holds(file, kAlarmTopic)) << withMap;
        EXPECT_FALSE(Holds(file, kAlarmSchemaName)) << withMap;
    }
}

} // namespace recording_mcap_test
} // namespace torvane
