// Reads an MCAP file with the reference reader (@mcap/core) and prints what it found as JSON, for
// the console's tests to compare with the recording the file was exported from: the summary,
// per topic the message count, sums (of frames) and a CRC over every message, and the first and
// last few messages as samples. Every message is read through the index (McapIndexedReader, which seeks
// with the summary), and the file once more from start to end (McapStreamReader).
//   node read_mcap.js FILE
// Exits with status 1, the reason on standard error, when the reader refuses the file.
"use strict";

const fs = require("node:fs");
const { McapIndexedReader, McapStreamReader } = require("@mcap/core");
const { crc32, crc32Init, crc32Update, crc32Final } = require("@foxglove/crc");

const SAMPLES_FIRST = 20;
const SAMPLES_LAST = 5;
const fzstd = require("fzstd");

const decompressHandlers = {
  zstd: (buffer, decompressedSize) => fzstd.decompress(buffer, new Uint8Array(Number(decompressedSize))),
};

function hex(bytes) {
  return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString("hex");
}

async function readIndexed(path) {
  const handle = await fs.promises.open(path, "r");
  try {
    const readable = {
      size: async () => BigInt((await handle.stat()).size),
      read: async (offset, size) => {
        const buffer = new Uint8Array(Number(size));
        const { bytesRead } = await handle.read(buffer, 0, buffer.length, Number(offset));
        if (bytesRead !== buffer.length) throw new Error(`short read at ${offset}`);
        return buffer;
      },
    };
    const reader = await McapIndexedReader.Initialize({ readable, decompressHandlers });
    const decoder = new TextDecoder("utf-8", { fatal: true });
    const topics = {};
    for (const channel of reader.channelsById.values()) {
      const schema = reader.schemasById.get(channel.schemaId);
      topics[channel.topic] = {
        messageEncoding: channel.messageEncoding,
        schemaName: schema ? schema.name : "",
        schemaEncoding: schema ? schema.encoding : "",
        metadata: Object.fromEntries(channel.metadata),
        count: 0,
        rawSum: 0n,
        markerSum: 0n,
        bytes: 0,
        crc: crc32Init(),
        first: [],
        last: [],
      };
      if (schema && schema.encoding === "jsonschema") JSON.parse(decoder.decode(schema.data));
    }
    let previousTime = -1n;
    let inOrder = true;
    for await (const message of reader.readMessages()) {
      const channel = reader.channelsById.get(message.channelId);
      const topic = topics[channel.topic];
      if (message.logTime < previousTime) inOrder = false;
      previousTime = message.logTime;
      if (message.publishTime !== message.logTime) throw new Error("publish time differs from log time");
      if (message.sequence !== topic.count) throw new Error(`sequence ${message.sequence} on ${channel.topic}, expected ${topic.count}`);
      topic.count += 1;
      const entry = { time: message.logTime.toString() };
      if (channel.messageEncoding === "json") {
        entry.json = JSON.parse(decoder.decode(message.data));
        if (topic.schemaName === "torvane.Frame") {
          topic.rawSum += BigInt(entry.json.raw);
          topic.markerSum += BigInt(entry.json.marker);
        }
      } else {
        entry.hex = hex(message.data);
      }
      topic.bytes += message.data.byteLength;
      topic.crc = crc32Update(topic.crc, message.data);
      if (topic.first.length < SAMPLES_FIRST) topic.first.push(entry);
      topic.last.push(entry);
      if (topic.last.length > SAMPLES_LAST) topic.last.shift();
    }
    for (const topic of Object.values(topics)) {
      topic.rawSum = topic.rawSum.toString();
      topic.markerSum = topic.markerSum.toString();
      topic.crc = crc32Final(topic.crc);
    }
    const whole = await readable.read(0n, reader.dataEndOffset);
    const stats = reader.statistics;
    return {
      library: reader.header.library,
      chunks: reader.chunkIndexes.length,
      compressions: [...new Set(reader.chunkIndexes.map((chunk) => chunk.compression))],
      statistics: stats && {
        messageCount: stats.messageCount.toString(),
        channelCount: stats.channelCount,
        chunkCount: stats.chunkCount,
        channelMessageCounts: Object.fromEntries(
          [...stats.channelMessageCounts].map(([id, count]) => [reader.channelsById.get(id).topic, count.toString()]),
        ),
      },
      summaryOffsets: [...reader.summaryOffsetsByOpcode.keys()].sort((a, b) => a - b),
      dataSectionCrcMatches: reader.dataSectionCrc === crc32(whole),
      inOrder,
      topics,
    };
  } finally {
    await handle.close();
  }
}

// The file read again from start to end, every record parsed and every chunk's CRC checked.
function countStreamed(path) {
  const reader = new McapStreamReader({ decompressHandlers, validateCrcs: true });
  reader.append(fs.readFileSync(path));
  const counts = {};
  let record;
  while ((record = reader.nextRecord())) counts[record.type] = (counts[record.type] ?? 0) + 1;
  if (!reader.done()) throw new Error("the stream reader did not reach the end of the file");
  return counts;
}

async function main() {
  const path = process.argv[2];
  if (!path) throw new Error("usage: node read_mcap.js FILE");
  const result = await readIndexed(path);
  result.streamedRecords = countStreamed(path);
  process.stdout.write(JSON.stringify(result) + "\n");
}

main().catch((error) => {
  process.stderr.write(`${error.stack ?? error}\n`);
  process.exit(1);
});
