// Writes an MCAP file (the container Foxglove and PlotJuggler read), as the published MCAP format
// lays it out: magic, Header, a data section of Chunks each followed by its Message Index
// records, Data End, a summary section (Schema, Channel, Chunk Index and Statistics records,
// grouped by opcode), Summary Offset records, Footer, magic; every CRC filled in.
// Streaming: records gather in a chunk that is compressed and handed to the sink once it holds
// `chunkBytes`; what stays in memory is the open chunk and the summary, a few records a chunk.
#pragma once

#include "channels/crc32.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

enum class McapCompression { None, Zstd };

struct McapWriterOptions {
    McapCompression compression = McapCompression::Zstd;
    std::size_t chunkBytes = 1024 * 1024; // uncompressed records that close a chunk
    std::string library = "torvane";      // the Header's free-form writer name
    std::string profile;                  // none of the well-known profiles
};

// Takes the file's bytes in order; returns false when they could not be written.
using McapSink = std::function<bool(std::string_view bytes)>;

using McapMetadata = std::vector<std::pair<std::string, std::string>>;

// MCAP time stamps: nanoseconds since the Unix epoch here.
using McapTime = std::uint64_t;

class McapWriter {
public:
    // Writes the magic and the Header at once.
    explicit McapWriter(McapSink sink, McapWriterOptions options = {});
    ~McapWriter();
    McapWriter(const McapWriter&) = delete;
    McapWriter& operator=(const McapWriter&) = delete;

    // Each returns the new record's id, from 1 on; 0 when no more fit in the 16-bit ids.
    std::uint16_t AddSchema(std::string_view name, std::string_view encoding,
                            std::string_view data);
    // `schemaId` 0: the channel's messages have no schema.
    std::uint16_t AddChannel(std::uint16_t schemaId, std::string_view topic,
                             std::string_view messageEncoding, const McapMetadata& metadata = {});
    // The sequence is the channel's message count before this one. A message on a channel not
    // added is an error.
    void AddMessage(std::uint16_t channelId, McapTime logTime, McapTime publishTime,
                    std::string_view data);

    // Closes the open chunk and writes the summary and the footer. Returns the first error of
    // the writing (the sink refused bytes, compression failed, an unknown channel), or nullopt.
    std::optional<std::string> Finish();

    std::uint64_t MessageCount() const { return messageCount_; }

private:
    struct ChannelState {
        std::uint64_t messages = 0;
        std::vector<std::pair<McapTime, std::uint64_t>> index; // in the open chunk
    };

    void Emit(std::string_view bytes);
    void CloseChunk();
    void Fail(std::string what);
    std::string_view Compressed(std::string_view records);

    McapSink sink_;
    McapWriterOptions options_;
    std::optional<std::string> error_;
    bool finished_ = false;

    std::uint64_t position_ = 0; // bytes handed to the sink
    Crc32 crc_;                  // of the data section while it lasts, then of the summary

    std::string chunk_; // the open chunk's records, uncompressed
    McapTime chunkStart_ = 0;
    McapTime chunkEnd_ = 0;
    bool chunkHasMessages_ = false;
    std::vector<std::uint16_t> chunkChannels_; // channels with messages in the open chunk
    std::string compressed_;
    struct Zstd;
    std::unique_ptr<Zstd> zstd_;

    // The summary: records kept whole, to be written again after Data End.
    std::string schemaRecords_;
    std::string channelRecords_;
    std::string chunkIndexRecords_;
    std::uint16_t schemaCount_ = 0;
    std::vector<ChannelState> channels_; // by id - 1
    std::uint64_t messageCount_ = 0;
    std::uint32_t chunkCount_ = 0;
    McapTime firstTime_ = 0;
    McapTime lastTime_ = 0;
};

} // namespace torvane
