// An MCAP file read by the reference reader (@mcap/core on Node, tests/mcap_reader, installed
// there by `npm ci`), and the check of its /alarms topic against the alarms expected of it.
// The target defines TORVANE_NODE and TORVANE_MCAP_READER_DIR.
#pragma once

#include "alarm_recording_sample.h"
#include "test_support/program_run.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace torvane::testing {

// What read_mcap.js found in `mcap`; fails the test when the reader is missing or refuses it.
inline void ReadWithReferenceReader(const QString& mcap, QJsonObject& got) {
    // Each check here is an ASSERT, which returns from this function alone. That is why the answer
    // goes out through `got`, and why callers wrap the call in ASSERT_NO_FATAL_FAILURE, as
    // ExportAndRead does.
    ASSERT_TRUE(
        QFileInfo::exists(QStringLiteral(TORVANE_MCAP_READER_DIR "/node_modules/@mcap/core")))
        << "the reference reader is not installed: run `npm ci` in tests/mcap_reader "
           "(scripts/test.sh does)";
    const Finished read =
        RunProgram(QStringLiteral(TORVANE_NODE),
                   {QStringLiteral(TORVANE_MCAP_READER_DIR "/read_mcap.js"), mcap});
    ASSERT_EQ(read.exitCode, 0) << "the reference reader refused the file: "
                                << read.err.toStdString();
    QJsonParseError error;
    // `got` is set before the parse is checked: text that is not JSON leaves it an empty object,
    // and the assertion then quotes the reader's whole output.
    got = QJsonDocument::fromJson(read.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << read.out.toStdString();
}

// The /alarms topic as the reader found it (`got`: the whole answer) holds `alarms`, in order,
// at the sample recording's start plus their times; no such topic when `alarms` is empty.
inline void ExpectAlarmMessages(const QJsonObject& got, const std::vector<SampleAlarm>& alarms) {
    using namespace std::chrono;
    const QJsonObject topics = got[QStringLiteral("topics")].toObject();
    if (alarms.empty()) {
        EXPECT_FALSE(topics.contains(QStringLiteral("/alarms")));
        return;
    }
    // A missing key reads as an empty object, so an absent topic shows up as `found` being empty.
    const QJsonObject found = topics[QStringLiteral("/alarms")].toObject();
    ASSERT_FALSE(found.isEmpty()) << "no /alarms topic";
    EXPECT_EQ(found[QStringLiteral("schemaName")].toString(), QStringLiteral("torvane.Alarm"));
    EXPECT_EQ(found[QStringLiteral("schemaEncoding")].toString(), QStringLiteral("jsonschema"));
    EXPECT_EQ(found[QStringLiteral("messageEncoding")].toString(), QStringLiteral("json"));
    EXPECT_EQ(found[QStringLiteral("count")].toInteger(), static_cast<qint64>(alarms.size()));
    // The same count again, from the file's statistics; here it is a decimal string, unlike the
    // plain number in `count`.
    EXPECT_EQ(got[QStringLiteral("statistics")]
                  .toObject()[QStringLiteral("channelMessageCounts")]
                  .toObject()[QStringLiteral("/alarms")]
                  .toString(),
              QString::number(alarms.size()));
    EXPECT_TRUE(got[QStringLiteral("inOrder")].toBool());
    const QJsonArray first = found[QStringLiteral("first")].toArray();
    // `first` holds just the samples the reader keeps from the start of a topic, so `alarms` must
    // not be longer than that: with 20 kept, a 21st alarm would fail here.
    ASSERT_EQ(static_cast<std::size_t>(first.size()), alarms.size());
    // Nanoseconds since 1970 are above 1e18 for present-day times, past the 2^53 up to which a
    // double holds every integer, so times are compared as decimal strings and not as JSON
    // numbers.
    const auto startNanos = static_cast<std::uint64_t>(
        duration_cast<nanoseconds>(kAlarmSampleStart.time_since_epoch()).count());
    for (std::size_t i = 0; i < alarms.size(); ++i) {
        const SampleAlarm& want = alarms[i];
        const QJsonObject sample = first[static_cast<qsizetype>(i)].toObject();
        const std::string at = "alarm message " + std::to_string(i);
        EXPECT_EQ(sample[QStringLiteral("time")].toString().toStdString(),
                  std::to_string(startNanos + static_cast<std::uint64_t>(
                                                  duration_cast<nanoseconds>(want.at).count())))
            << at;
        const QJsonObject json = sample[QStringLiteral("json")].toObject();
        EXPECT_EQ(json[QStringLiteral("id")].toInteger(), static_cast<qint64>(want.id)) << at;
        EXPECT_EQ(json[QStringLiteral("event")].toString(),
                  want.fired ? QStringLiteral("fired") : QStringLiteral("cleared"))
            << at;
        EXPECT_EQ(json[QStringLiteral("repeat")].toInteger(), 0) << at;
        EXPECT_EQ(json[QStringLiteral("link")].toString().toStdString(), want.link) << at;
        EXPECT_EQ(json[QStringLiteral("letter")].toString().toStdString(), want.letter) << at;
        EXPECT_EQ(json[QStringLiteral("channel")].toString().toStdString(), want.channel) << at;
        EXPECT_EQ(json[QStringLiteral("limit")].toString().toStdString(), want.limit) << at;
        // An alarm without a letter belongs to no channel and is expected to have neither a value
        // nor a limit value.
        const bool channelAlarm = !want.letter.empty();
        // Only the firing of a channel alarm carries a value. isNull() is false for a missing key,
        // so in the other cases the key must be present and hold JSON null.
        if (want.fired && channelAlarm)
            EXPECT_DOUBLE_EQ(json[QStringLiteral("value")].toDouble(), want.value) << at;
        else
            EXPECT_TRUE(json[QStringLiteral("value")].isNull()) << at;
        // Unlike the value, the limit value is expected on the clearing as well as on the firing.
        if (channelAlarm)
            EXPECT_DOUBLE_EQ(json[QStringLiteral("limit_value")].toDouble(), want.limitValue) << at;
        else
            EXPECT_TRUE(json[QStringLiteral("limit_value")].isNull()) << at;
    }
}

} // namespace torvane::testing
