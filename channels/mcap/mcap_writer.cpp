/*
 * Writes an MCAP file as one forward stream into a sink, without seeking back. Schemas, channels
 * and messages are serialized into a chunk in memory; once it reaches the configured size it is
 * compressed if wanted and emitted, followed by its message indexes. Copies of the schema and
 * channel records and an index entry per chunk wait in memory until Finish writes them as the
 * summary. All output goes through Emit, which keeps the file position and CRC that the stored
 * offsets and checksums rely on.
 */
#include "channels/mcap_writer.h"

#include <zstd.h>

#include <algorithm>
#include <limits>

namespace torvane {
namespace {

constexpr std::string_view kMagic{"\x89MCAP0\r\n", 8};
constexpr std::string_view kZstdName = "zstd";
// zstd's fastest level: telemetry JSON still shrinks about tenfold, at several hundred MB/s.
constexpr int kZstdLevel = 1;

enum Opcode : std::uint8_t {
    kHeader = 0x01,
    kFooter = 0x02,
    kSchema = 0x03,
    kChannel = 0x04,
    kMessage = 0x05,
    kChunk = 0x06,
    kMessageIndex = 0x07,
    kChunkIndex = 0x08,
    kStatistics = 0x0B,
    kSummaryOffset = 0x0E,
    kDataEnd = 0x0F,
};

// Length fields: an opcode, then the content's length as a uint64.
constexpr std::size_t kRecordPrefix = 1 + 8;
// Summary start, summary offset start, summary CRC.
constexpr std::uint64_t kFooterContentBytes = 8 + 8 + 4;

// Writes sizeof(Number) bytes, lowest first, whatever the host's byte order: the uint16 0x1234
// gives 34 12. The shift binds tighter than the mask.
template <class Number> void PutLittleEndian(std::string& out, Number value) {
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        out.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFFu));
}

void PutU8(std::string& out, std::uint8_t value) {
    PutLittleEndian(out, value);
}
void PutU16(std::string& out, std::uint16_t value) {
    PutLittleEndian(out, value);
}
void PutU32(std::string& out, std::uint32_t value) {
    PutLittleEndian(out, value);
}
void PutU64(std::string& out, std::uint64_t value) {
    PutLittleEndian(out, value);
}

void PutString(std::string& out, std::string_view text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// Starts a record in `out`; returns where its content begins, for EndRecord.
std::size_t BeginRecord(std::string& out, Opcode opcode) {
    PutU8(out, opcode);
    PutU64(out, 0);
    return out.size();
}

// Patches the length that BeginRecord left at zero, in the eight bytes before the content. For a
// record begun at 0 the opcode is at 0, the length at 1 to 8 and the content from 9.
void EndRecord(std::string& out, std::size_t contentStart) {
    std::string length;
    PutU64(length, out.size() - contentStart);
    out.replace(contentStart - 8, 8, length);
}

// A Map or Array: its uint32 byte length, then its entries, written by `entries`.
template <class Entries> void PutSized(std::string& out, Entries entries) {
    // Kept as an offset, not a pointer, because the entries may make the string reallocate. The
    // entry "link" to "udp" gives a length of 4 + 4 + 4 + 3 = 15, without the length field itself.
    const std::size_t lengthAt = out.size();
    PutU32(out, 0);
    entries();
    std::string length;
    PutU32(length, static_cast<std::uint32_t>(out.size() - lengthAt - 4));
    out.replace(lengthAt, 4, length);
}

} // namespace

// Owns the compression context, which is reused from chunk to chunk. ZSTD_freeCCtx accepts null,
// so destruction also works after a failed creation.
struct McapWriter::Zstd {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ~Zstd() { ZSTD_freeCCtx(context); }
};

// Writes to the sink at once, so the sink must be usable during construction. If the context
// cannot be created, the error makes Emit and CloseChunk do nothing, so the null context is never
// used.
McapWriter::McapWriter(McapSink sink, McapWriterOptions options)
    : sink_(std::move(sink)), options_(std::move(options)) {
    if (options_.compression == McapCompression::Zstd) {
        zstd_ = std::make_unique<Zstd>();
        if (zstd_->context == nullptr)
            Fail("zstd: cannot create a compression context");
    }
    chunk_.reserve(options_.chunkBytes + options_.chunkBytes / 8);
    std::string start(kMagic);
    const std::size_t header = BeginRecord(start, kHeader);
    PutString(start, options_.profile);
    PutString(start, options_.library);
    EndRecord(start, header);
    Emit(start);
}

// Defined here, where Zstd is complete, as the unique_ptr needs. It writes nothing, so without
// Finish the file has no summary or footer.
McapWriter::~McapWriter() = default;

void McapWriter::Fail(std::string what) {
    if (!error_)
        error_ = std::move(what);
}

void McapWriter::Emit(std::string_view bytes) {
    if (error_)
        return;
    // Counted before the sink is called; if that fails, error_ blocks later writes, so totals that
    // include unwritten bytes never reach the file.
    crc_.Update(bytes);
    position_ += bytes.size();
    if (!sink_(bytes))
        Fail("the file could not be written");
}

std::uint16_t McapWriter::AddSchema(std::string_view name, std::string_view encoding,
                                    std::string_view data) {
    // Ids run from 1 to 65535. Zero is left for failure here and means no schema when passed to
    // AddChannel.
    if (schemaCount_ == std::numeric_limits<std::uint16_t>::max())
        return 0;
    const auto id = static_cast<std::uint16_t>(++schemaCount_);
    const std::size_t from = schemaRecords_.size();
    const std::size_t content = BeginRecord(schemaRecords_, kSchema);
    PutU16(schemaRecords_, id);
    PutString(schemaRecords_, name);
    PutString(schemaRecords_, encoding);
    PutString(schemaRecords_, data);
    EndRecord(schemaRecords_, content);
    // The record is stored twice: in the chunk, ahead of the messages that use it, and in
    // schemaRecords_ for the summary.
    chunk_.append(schemaRecords_, from);
    return id;
}

std::uint16_t McapWriter::AddChannel(std::uint16_t schemaId, std::string_view topic,
                                     std::string_view messageEncoding,
                                     const McapMetadata& metadata) {
    if (channels_.size() == std::numeric_limits<std::uint16_t>::max())
        return 0;
    channels_.emplace_back();
    const auto id = static_cast<std::uint16_t>(channels_.size());
    const std::size_t from = channelRecords_.size();
    const std::size_t content = BeginRecord(channelRecords_, kChannel);
    PutU16(channelRecords_, id);
    PutU16(channelRecords_, schemaId);
    PutString(channelRecords_, topic);
    PutString(channelRecords_, messageEncoding);
    PutSized(channelRecords_, [&] {
        for (const auto& [key, value] : metadata) {
            PutString(channelRecords_, key);
            PutString(channelRecords_, value);
        }
    });
    EndRecord(channelRecords_, content);
    chunk_.append(channelRecords_, from);
    return id;
}

void McapWriter::AddMessage(std::uint16_t channelId, McapTime logTime, McapTime publishTime,
                            std::string_view data) {
    // AddChannel returns 0 when the ids run out, so using that id gives an error instead of a
    // message lost unnoticed.
    if (channelId == 0 || channelId > channels_.size()) {
        Fail("a message on channel " + std::to_string(channelId) + ", which was not added");
        return;
    }
    if (error_ || finished_)
        return;
    ChannelState& channel = channels_[channelId - 1];
    // An empty index means the channel has no message in this chunk yet, so each id enters
    // chunkChannels_ once per chunk.
    if (channel.index.empty())
        chunkChannels_.push_back(channelId);
    // Taken before the record is begun, so it points at the opcode, counted in the uncompressed
    // chunk. In an empty chunk the first message is at 0 and, with 100 bytes of data, the second
    // at 9 + 22 + 100 = 131.
    channel.index.emplace_back(logTime, chunk_.size());

    const std::size_t content = BeginRecord(chunk_, kMessage);
    PutU16(chunk_, channelId);
    PutU32(chunk_, static_cast<std::uint32_t>(channel.messages));
    PutU64(chunk_, logTime);
    PutU64(chunk_, publishTime);
    chunk_.append(data);
    EndRecord(chunk_, content);

    ++channel.messages;
    // Log times need not arrive in order. The first message sets both ends, since the zero left by
    // CloseChunk would otherwise win the minimum.
    chunkStart_ = chunkHasMessages_ ? std::min(chunkStart_, logTime) : logTime;
    chunkEnd_ = chunkHasMessages_ ? std::max(chunkEnd_, logTime) : logTime;
    chunkHasMessages_ = true;
    firstTime_ = messageCount_ > 0 ? std::min(firstTime_, logTime) : logTime;
    lastTime_ = messageCount_ > 0 ? std::max(lastTime_, logTime) : logTime;
    ++messageCount_;
    if (chunk_.size() >= options_.chunkBytes)
        CloseChunk();
}

// The result views either `records` itself or compressed_, so it lasts only until that buffer
// changes. compressed_ is sized for zstd's worst case and the view cut to the bytes used.
std::string_view McapWriter::Compressed(std::string_view records) {
    if (!zstd_)
        return records;
    compressed_.resize(ZSTD_compressBound(records.size()));
    const std::size_t size =
        ZSTD_compressCCtx(zstd_->context, compressed_.data(), compressed_.size(), records.data(),
                          records.size(), kZstdLevel);
    if (ZSTD_isError(size)) {
        Fail(std::string("zstd: ") + ZSTD_getErrorName(size));
        return {};
    }
    return std::string_view(compressed_).substr(0, size);
}

void McapWriter::CloseChunk() {
    if (chunk_.empty() || error_)
        return;
    const std::string_view records = Compressed(chunk_);
    if (error_)
        return;
    const std::string_view compression = zstd_ ? kZstdName : std::string_view();

    // Built without BeginRecord because the records are emitted separately, uncopied, yet count in
    // the length. With zstd the fields take 44 bytes, so 1000 compressed bytes give a length of
    // 1044.
    std::string head;
    PutU8(head, kChunk);
    const std::size_t lengthAt = head.size();
    PutU64(head, 0);
    PutU64(head, chunkStart_);
    PutU64(head, chunkEnd_);
    PutU64(head, chunk_.size());
    PutU32(head, Crc32::Of(chunk_));
    PutString(head, compression);
    PutU64(head, records.size());
    std::string length;
    PutU64(length, head.size() - kRecordPrefix + records.size());
    head.replace(lengthAt, 8, length);

    const std::uint64_t chunkOffset = position_;
    Emit(head);
    Emit(records);
    const std::uint64_t chunkLength = position_ - chunkOffset;

    // One Message Index per channel of the chunk, in channel order.
    std::sort(chunkChannels_.begin(), chunkChannels_.end());
    const std::uint64_t indexStart = position_;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> indexOffsets;
    std::string index;
    for (const std::uint16_t id : chunkChannels_) {
        ChannelState& channel = channels_[id - 1];
        index.clear();
        const std::size_t content = BeginRecord(index, kMessageIndex);
        PutU16(index, id);
        PutSized(index, [&] {
            for (const auto& [time, offset] : channel.index) {
                PutU64(index, time);
                PutU64(index, offset);
            }
        });
        EndRecord(index, content);
        indexOffsets.emplace_back(id, position_);
        Emit(index);
        // Must be emptied here, or AddMessage would not list the channel for the next chunk.
        channel.index.clear();
    }

    const std::size_t content = BeginRecord(chunkIndexRecords_, kChunkIndex);
    PutU64(chunkIndexRecords_, chunkStart_);
    PutU64(chunkIndexRecords_, chunkEnd_);
    PutU64(chunkIndexRecords_, chunkOffset);
    PutU64(chunkIndexRecords_, chunkLength);
    PutSized(chunkIndexRecords_, [&] {
        for (const auto& [id, offset] : indexOffsets) {
            PutU16(chunkIndexRecords_, id);
            PutU64(chunkIndexRecords_, offset);
        }
    });
    PutU64(chunkIndexRecords_, position_ - indexStart);
    PutString(chunkIndexRecords_, compression);
    PutU64(chunkIndexRecords_, records.size());
    PutU64(chunkIndexRecords_, chunk_.size());
    EndRecord(chunkIndexRecords_, content);

    ++chunkCount_;
    // Only now, as an uncompressed `records` is a view of chunk_.
    chunk_.clear();
    chunkChannels_.clear();
    chunkHasMessages_ = false;
    chunkStart_ = chunkEnd_ = 0;
}

std::optional<std::string> McapWriter::Finish() {
    if (finished_)
        return error_;
    // Comes first, so the last chunk falls under the data CRC and gets its index entry. After a
    // failure the steps below still run, but Emit drops their output.
    CloseChunk();
    finished_ = true;

    // The data section's CRC runs from the file's first byte to the end of the last record
    // before Data End, as the reference reader and writer take it.
    std::string dataEnd;
    const std::size_t dataEndContent = BeginRecord(dataEnd, kDataEnd);
    PutU32(dataEnd, crc_.Value());
    EndRecord(dataEnd, dataEndContent);
    Emit(dataEnd);

    // Restarted once Data End is out, so the summary's CRC begins at summaryStart.
    crc_ = Crc32();
    const std::uint64_t summaryStart = position_;
    std::string offsets;
    // Emits a group of records with the same opcode and notes its place in `offsets`, which goes
    // out after the groups. An empty group gets no entry.
    const auto group = [&](Opcode opcode, std::string_view records) {
        if (records.empty())
            return;
        const std::size_t content = BeginRecord(offsets, kSummaryOffset);
        PutU8(offsets, opcode);
        PutU64(offsets, position_);
        PutU64(offsets, records.size());
        EndRecord(offsets, content);
        Emit(records);
    };
    group(kSchema, schemaRecords_);
    group(kChannel, channelRecords_);
    group(kChunkIndex, chunkIndexRecords_);

    std::string statistics;
    const std::size_t statisticsContent = BeginRecord(statistics, kStatistics);
    PutU64(statistics, messageCount_);
    PutU16(statistics, schemaCount_);
    PutU32(statistics, static_cast<std::uint32_t>(channels_.size()));
    PutU32(statistics, 0); // attachments
    PutU32(statistics, 0); // metadata
    PutU32(statistics, chunkCount_);
    PutU64(statistics, firstTime_);
    PutU64(statistics, lastTime_);
    PutSized(statistics, [&] {
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            PutU16(statistics, static_cast<std::uint16_t>(i + 1));
            PutU64(statistics, channels_[i].messages);
        }
    });
    EndRecord(statistics, statisticsContent);
    group(kStatistics, statistics);

    const std::uint64_t summaryOffsetStart = position_;
    Emit(offsets);

    // The summary's CRC covers the footer up to its own field.
    std::string footer;
    PutU8(footer, kFooter);
    PutU64(footer, kFooterContentBytes);
    PutU64(footer, summaryStart);
    PutU64(footer, summaryOffsetStart);
    // A copy that also covers the footer's first 9 + 8 + 8 = 25 bytes; the closing magic stays
    // outside it.
    Crc32 summaryCrc = crc_;
    summaryCrc.Update(footer);
    PutU32(footer, summaryCrc.Value());
    footer.append(kMagic);
    Emit(footer);
    return error_;
}

} // namespace torvane
