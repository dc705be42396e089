// The MCAP writer's bytes, checked by hand against the published MCAP layout for a
// tiny file (magic, opcodes, lengths, CRCs), then what changes with compression, chunk size and a
// sink that fails. That readers take the files is the reference reader's test.
#include "channels/mcap_writer.h"

#include "test_support/row_name.h"

#include <zstd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace torvane {
namespace mcap_writer_test {

using torvane::testing::PrintTo;

constexpr std::string_view kMagic{"\x89MCAP0\r\n", 8};

McapWriterOptions Options(McapCompression compression, std::size_t chunkBytes = 1024 * 1024) {
    McapWriterOptions options;
    options.compression = compression;
    options.chunkBytes = chunkBytes;
    options.library = "t";
    return options;
}

std::uint64_t Number(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(bytes.at(at + i))} << (8 * i);
    return value;
}

// Reads little-endian fields off the front of a record's content.
class Fields {
public:
    explicit Fields(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t U(std::size_t size) {
        const std::uint64_t value = Number(bytes_, 0, size);
        bytes_.remove_prefix(size);
        return value;
    }
    std::string_view Text(std::size_t lengthSize = 4) {
        const auto size = static_cast<std::size_t>(U(lengthSize));
        const std::string_view text = bytes_.substr(0, size);
        bytes_.remove_prefix(size);
        return text;
    }
    std::string_view Rest() const { return bytes_; }

private:
    std::string_view bytes_;
};

struct Record {
    std::uint8_t opcode = 0;
    std::size_t at = 0; // of its opcode, in the file
    std::string_view content;
};

// The records between the two magics.
std::vector<Record> Records(std::string_view file) {
    std::vector<Record> records;
    std::size_t at = kMagic.size();
    while (at + 9 <= file.size() - kMagic.size()) {
        const auto length = static_cast<std::size_t>(Number(file, at + 1, 8));
        records.push_back({static_cast<std::uint8_t>(file[at]), at, file.substr(at + 9, length)});
        at += 9 + length;
    }
    EXPECT_EQ(at, file.size() - kMagic.size());
    return records;
}

std::vector<std::uint8_t> Opcodes(const std::vector<Record>& records) {
    std::vector<std::uint8_t> opcodes;
    for (const Record& record : records)
        opcodes.push_back(record.opcode);
    return opcodes;
}

struct CrcCase {
    std::string name;
    std::string bytes;
    std::uint32_t crc;
};

class Crc32Test : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc32Test, WholeAndInPieces) {
    const CrcCase& row = GetParam();
    EXPECT_EQ(Crc32::Of(row.bytes), row.crc);
    Crc32 pieces;
    for (std::size_t at = 0; at < row.bytes.size(); at += 3)
        pieces.Update(std::string_view(row.bytes).substr(at, 3));
    EXPECT_EQ(pieces.Value(), row.crc);
}

INSTANTIATE_TEST_SUITE_P(KnownValues, Crc32Test,
                         ::testing::Values(CrcCase{"Empty", "", 0},
                                           CrcCase{"CheckString", "123456789", 0xCBF43926u},
                                           CrcCase{"LongerThanASlice",
                                                   "The quick brown fox jumps over the lazy dog",
                                                   0x414FA339u},
                                           CrcCase{"AllBytes",
                                                   [] {
                                                       std::string bytes;
                                                       for (int i = 0; i < 256; ++i)
                                                           bytes += static_cast<char>(i);
                                                       return bytes;
                                                   }(),
                                                   0x29058C73u}),
                         torvane::testing::RowName());

std::string TinyFile(McapCompression compression) {
    std::string file;
    McapWriter writer([&](std::string_view bytes) { return file.append(bytes), true; },
                      Options(compression));
    EXPECT_EQ(writer.AddSchema("s", "jsonschema", "{}"), 1);
    EXPECT_EQ(writer.AddChannel(1, "/a", "json", {{"k", "v"}}), 1);
    writer.AddMessage(1, 5, 6, "{}");
    EXPECT_EQ(writer.Finish(), std::nullopt);
    return file;
}

TEST(McapWriterTest, ATinyFileIsLaidOutRecordByRecord) {
    const std::string file = TinyFile(McapCompression::None);
    ASSERT_GT(file.size(), 2 * kMagic.size());
    EXPECT_EQ(file.substr(0, 8), kMagic);
    EXPECT_EQ(file.substr(file.size() - 8), kMagic);
    const std::vector<Record> records = Records(file);
    // Header, Chunk, Message Index, Data End; Schema, Channel, Chunk Index, Statistics; four
    // Summary Offsets; Footer.
    ASSERT_EQ(Opcodes(records), (std::vector<std::uint8_t>{0x01, 0x06, 0x07, 0x0F, 0x03, 0x04, 0x08,
                                                           0x0B, 0x0E, 0x0E, 0x0E, 0x0E, 0x02}));

    EXPECT_EQ(records[0].content, std::string_view("\0\0\0\0\1\0\0\0t", 9));

    // The chunk's records, written out by hand: Schema 1 "s", Channel 1 "/a" with {k: v},
    // Message on 1, sequence 0, log time 5, publish time 6, data "{}".
    const std::string schema = std::string("\x03\x1B\0\0\0\0\0\0\0\x01\0", 11) +
                               std::string("\1\0\0\0s\x0A\0\0\0jsonschema\2\0\0\0{}", 25);
    const std::string channel =
        std::string("\x04\x20\0\0\0\0\0\0\0\x01\0\x01\0", 13) +
        std::string("\2\0\0\0/a\4\0\0\0json\x0A\0\0\0\1\0\0\0k\1\0\0\0v", 28);
    const std::string message = std::string(
        "\x05\x18\0\0\0\0\0\0\0\x01\0\0\0\0\0\x05\0\0\0\0\0\0\0\x06\0\0\0\0\0\0\0{}", 33);
    Fields chunk(records[1].content);
    EXPECT_EQ(chunk.U(8), 5u);   // first log time
    EXPECT_EQ(chunk.U(8), 5u);   // last log time
    EXPECT_EQ(chunk.U(8), 110u); // uncompressed size
    EXPECT_EQ(chunk.U(4), 0x430DD17Cu);
    EXPECT_EQ(chunk.Text(), "");
    EXPECT_EQ(chunk.Text(8), schema + channel + message);
    EXPECT_EQ(Crc32::Of(schema + channel + message), 0x430DD17Cu);

    Fields index(records[2].content);
    EXPECT_EQ(index.U(2), 1u);
    EXPECT_EQ(index.U(4), 16u);
    EXPECT_EQ(index.U(8), 5u);
    EXPECT_EQ(index.U(8), schema.size() + channel.size()); // the message, in the chunk

    // Data End: the CRC of every byte before it.
    EXPECT_EQ(Number(records[3].content, 0, 4),
              Crc32::Of(std::string_view(file).substr(0, records[3].at)));

    // The summary repeats the Schema and Channel records as the chunk holds them.
    EXPECT_EQ(file.substr(records[4].at, schema.size()), schema);
    EXPECT_EQ(file.substr(records[5].at, channel.size()), channel);
    Fields chunkIndex(records[6].content);
    EXPECT_EQ(chunkIndex.U(8), 5u);
    EXPECT_EQ(chunkIndex.U(8), 5u);
    EXPECT_EQ(chunkIndex.U(8), records[1].at);
    EXPECT_EQ(chunkIndex.U(8), records[2].at - records[1].at);
    EXPECT_EQ(chunkIndex.U(4), 10u);
    EXPECT_EQ(chunkIndex.U(2), 1u);
    EXPECT_EQ(chunkIndex.U(8), records[2].at);
    EXPECT_EQ(chunkIndex.U(8), records[3].at - records[2].at);
    EXPECT_EQ(chunkIndex.Text(), "");
    EXPECT_EQ(chunkIndex.U(8), 110u);
    EXPECT_EQ(chunkIndex.U(8), 110u);

    Fields statistics(records[7].content);
    EXPECT_EQ(statistics.U(8), 1u); // messages
    EXPECT_EQ(statistics.U(2), 1u); // schemas
    EXPECT_EQ(statistics.U(4), 1u); // channels
    EXPECT_EQ(statistics.U(4), 0u); // attachments
    EXPECT_EQ(statistics.U(4), 0u); // metadata
    EXPECT_EQ(statistics.U(4), 1u); // chunks
    EXPECT_EQ(statistics.U(8), 5u);
    EXPECT_EQ(statistics.U(8), 5u);
    EXPECT_EQ(statistics.Text(), std::string_view("\1\0\1\0\0\0\0\0\0\0", 10));

    // A Summary Offset per group: its opcode, where it starts and how long it is.
    for (std::size_t group = 0; group < 4; ++group) {
        Fields offset(records[8 + group].content);
        EXPECT_EQ(offset.U(1), records[4 + group].opcode);
        EXPECT_EQ(offset.U(8), records[4 + group].at);
        EXPECT_EQ(offset.U(8), records[5 + group].at - records[4 + group].at);
    }

    const Record& footer = records[12];
    Fields footerFields(footer.content);
    EXPECT_EQ(footer.content.size(), 20u);
    EXPECT_EQ(footerFields.U(8), records[4].at);
    EXPECT_EQ(footerFields.U(8), records[8].at);
    // The summary's CRC: from the summary's start through the footer's offset fields.
    EXPECT_EQ(footerFields.U(4), Crc32::Of(std::string_view(file).substr(
                                     records[4].at, footer.at + 1 + 8 + 16 - records[4].at)));
}

TEST(McapWriterTest, AZstdChunkHoldsTheSameRecords) {
    const std::string plain = TinyFile(McapCompression::None);
    const std::string packed = TinyFile(McapCompression::Zstd);
    Fields plainChunk(Records(plain)[1].content);
    Fields packedChunk(Records(packed)[1].content);
    for (int field = 0; field < 3; ++field)
        EXPECT_EQ(packedChunk.U(8), plainChunk.U(8));
    EXPECT_EQ(packedChunk.U(4), plainChunk.U(4));
    EXPECT_EQ(packedChunk.Text(), "zstd");
    EXPECT_EQ(plainChunk.Text(), "");
    const std::string_view compressed = packedChunk.Text(8);
    std::string records(110, '\0');
    EXPECT_EQ(ZSTD_decompress(records.data(), records.size(), compressed.data(), compressed.size()),
              110u);
    EXPECT_EQ(records, plainChunk.Text(8));
}

TEST(McapWriterTest, ChunksGoToTheSinkAsTheyFill) {
    std::string file;
    std::size_t bytesBeforeFinish = 0;
    McapWriter writer([&](std::string_view bytes) { return file.append(bytes), true; },
                      Options(McapCompression::Zstd, 256));
    const std::uint16_t channel = writer.AddChannel(0, "/bytes", "x-torvane-bytes");
    constexpr int kMessages = 100;
    for (int i = 0; i < kMessages; ++i)
        writer.AddMessage(channel, static_cast<McapTime>(i), static_cast<McapTime>(i),
                          std::string(50, static_cast<char>('a' + i % 26)));
    bytesBeforeFinish = file.size();
    EXPECT_EQ(writer.Finish(), std::nullopt);
    EXPECT_GT(bytesBeforeFinish, file.size() / 2);

    std::size_t chunks = 0;
    std::size_t chunkIndexes = 0;
    for (const Record& record : Records(file)) {
        chunks += record.opcode == 0x06;
        chunkIndexes += record.opcode == 0x08;
    }
    // A message of 50 bytes is a record of 81: the first chunk closes past 256 bytes with the
    // Channel record (46) and three messages, each next one with four, the last holds one.
    EXPECT_EQ(chunks, 26u);
    EXPECT_EQ(chunkIndexes, chunks);
}

TEST(McapWriterTest, ASinkThatFailsIsReportedByFinish) {
    int calls = 0;
    McapWriter writer([&](std::string_view) { return ++calls < 2; },
                      Options(McapCompression::None));
    const std::uint16_t channel = writer.AddChannel(0, "/bytes", "x-torvane-bytes");
    writer.AddMessage(channel, 1, 1, "abc");
    EXPECT_EQ(writer.Finish(), "the file could not be written");
    EXPECT_EQ(writer.Finish(), "the file could not be written");
}

TEST(McapWriterTest, AMessageOnAChannelNotAddedIsAnError) {
    McapWriter writer([](std::string_view) { return true; });
    writer.AddMessage(3, 1, 1, "abc");
    EXPECT_EQ(writer.Finish(), "a message on channel 3, which was not added");
}

} // namespace mcap_writer_test
} // namespace torvane
