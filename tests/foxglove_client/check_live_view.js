// Checks Torvane's live view with Foxglove's own client (@foxglove/ws-protocol over ws), as a
// viewer and as the robot at once: it sends frames to the console by UDP on loopback and
// checks what the live view serves of them.
//
//   node check_live_view.js viewer <live view port> <console UDP port>
//     serverInfo and advertisements; two channels and /alarms subscribed: values, units, links
//     and times of the frames sent; an alarm; unsubscribing stops the data; a publish request
//     is refused.
//   node check_live_view.js never-reads <live view port> <console UDP port>
//     a client that subscribes to everything and stops reading while frames flood in; once it
//     reads again it is told of the drops and gets the newest frames.
// Prints {"framesSent": n} on success; a failure is said on stderr, with exit code 1.
"use strict";

const dgram = require("dgram");
const WebSocket = require("ws");
const { FoxgloveClient } = require("@foxglove/ws-protocol");

const [scenario, wsPort, udpPort] = process.argv.slice(2);
const url = `ws://127.0.0.1:${wsPort}`;
const udp = dgram.createSocket("udp4");
let framesSent = 0;

function fail(text) {
  throw new Error(text);
}

function check(condition, text) {
  if (!condition) fail(text);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(condition, what, ms = 8000) {
  const end = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > end) fail(`timed out waiting for ${what}`);
    await sleep(5);
  }
}

function frame(letter, raw) {
  return letter + (raw >>> 0).toString(16).toUpperCase().padStart(8, "0");
}

// Sends `text` (one or more frames) to the console; resolves once the datagram left.
function send(text, frames = 1) {
  framesSent += frames;
  return new Promise((resolve, reject) =>
    udp.send(Buffer.from(text, "latin1"), Number(udpPort), "127.0.0.1", (error) =>
      error ? reject(error) : resolve(),
    ),
  );
}

const nowNanos = () => BigInt(Date.now()) * 1000000n;

// A viewer: Foxglove's client with what it was told so far.
function connect() {
  const client = new FoxgloveClient({
    ws: new WebSocket(url, [FoxgloveClient.SUPPORTED_SUBPROTOCOL]),
  });
  const seen = { info: null, channels: new Map(), statuses: [], messages: [], times: [] };
  client.on("serverInfo", (info) => (seen.info = info));
  client.on("advertise", (channels) => channels.forEach((c) => seen.channels.set(c.topic, c)));
  client.on("unadvertise", (ids) => {
    for (const [topic, channel] of seen.channels) if (ids.includes(channel.id)) seen.channels.delete(topic);
  });
  client.on("status", (status) => seen.statuses.push(status));
  client.on("time", (time) => seen.times.push(time.timestamp));
  client.on("message", (message) =>
    seen.messages.push({
      subscriptionId: message.subscriptionId,
      timestamp: message.timestamp,
      json: JSON.parse(new TextDecoder().decode(message.data)),
      arrived: nowNanos(),
    }),
  );
  client.on("error", (error) => fail(`client error: ${error.message ?? error}`));
  return { client, seen };
}

async function viewer() {
  const { client, seen } = connect();
  await waitFor(() => seen.info, "serverInfo");
  check(seen.info.capabilities.includes("time"), "no time capability");
  check(!seen.info.capabilities.includes("clientPublish"), "client publishing offered");
  await waitFor(
    () => ["/alarms", "/links", "/commands"].every((t) => seen.channels.has(t)),
    "the fixed topics",
  );

  // Channels are advertised as they appear.
  await send(frame("V", 1000));
  await send(frame("M", 1500));
  await waitFor(
    () => seen.channels.has("/udp/Battery") && seen.channels.has("/udp/Motor 0"),
    "the channels of the frames sent",
  );
  const battery = seen.channels.get("/udp/Battery");
  check(battery.encoding === "json" && battery.schemaEncoding === "jsonschema", "encodings");
  check(JSON.parse(battery.schema).properties.unit.const === "V", "the schema's unit");

  const subBattery = client.subscribe(battery.id);
  const subMotor = client.subscribe(seen.channels.get("/udp/Motor 0").id);
  const subAlarms = client.subscribe(seen.channels.get("/alarms").id);
  await sleep(200); // the subscriptions reach the server before the frames do

  const sent = new Map(); // "V1000" -> [before, after] the send, in ns
  const sendTimed = async (letter, raw) => {
    const before = nowNanos();
    await send(frame(letter, raw));
    sent.set(letter + raw, [before, nowNanos()]);
  };
  for (let i = 0; i < 10; ++i) {
    await sendTimed("V", 1200 + i);
    await sendTimed("M", 1500 + i);
  }
  await sendTimed("M", 2500); // beyond the high limit: an alarm
  const of = (sub) => seen.messages.filter((m) => m.subscriptionId === sub);
  await waitFor(
    () => of(subBattery).length >= 10 && of(subMotor).length >= 11 && of(subAlarms).length >= 1,
    "the frames and the alarm",
  );
  const checkFrames = (sub, letter, first, count, unit, scale) => {
    const got = of(sub).slice(0, count);
    check(got.length === count, `${got.length} messages of ${letter}, not ${count}`);
    got.forEach((m, i) => {
      const raw = first + i;
      check(m.json.raw === raw, `${letter} raw ${m.json.raw}, not ${raw}`);
      check(Math.abs(m.json.value - raw * scale) < 1e-9, `${letter} value ${m.json.value}`);
      check(m.json.unit === unit && m.json.link === "udp", `${letter} unit or link`);
      const [before, after] = sent.get(letter + raw);
      // Received after it was sent (the two clocks are the same wall clock, to a few ms).
      check(m.timestamp >= before - 5000000n && m.timestamp <= m.arrived + 5000000n,
            `${letter}${raw} at ${m.timestamp}, sent between ${before} and ${after}`);
    });
  };
  checkFrames(subBattery, "V", 1200, 10, "V", 0.01);
  checkFrames(subMotor, "M", 1500, 10, "rpm", 1);
  check(of(subMotor)[10].json.raw === 2500, "the frame beyond the limit");
  const alarm = of(subAlarms)[0].json;
  check(alarm.event === "fired" && alarm.channel === "Motor 0" && alarm.limit === "high" &&
        alarm.value === 2500 && alarm.link === "udp", `alarm ${JSON.stringify(alarm)}`);
  check(seen.times.length > 0, "no time message");

  // Unsubscribed, the data stops; the other subscription goes on.
  client.unsubscribe(subBattery);
  await sleep(200);
  for (let i = 0; i < 5; ++i) {
    await send(frame("V", 2000 + i));
    await send(frame("M", 1600 + i));
  }
  await waitFor(() => of(subMotor).some((m) => m.json.raw === 1604), "frames after unsubscribing");
  check(of(subBattery).length === 10, "data after unsubscribing");

  // A publish request, and a message on the channel it asked for, are refused.
  const errors = () => seen.statuses.filter((s) => s.level === 2 && /refused/.test(s.message));
  const channel = client.advertise({ topic: "/cmd_vel", encoding: "json", schemaName: "Twist" });
  await waitFor(() => errors().length === 1, "the refusal of the advertisement");
  client.sendMessage(channel, new TextEncoder().encode('{"linear":{"x":1}}'));
  await waitFor(() => errors().length === 2, "the refusal of the message");
  // ...and the viewer is still served.
  await send(frame("M", 1700));
  await waitFor(() => of(subMotor).some((m) => m.json.raw === 1700), "frames after the refusals");
  client.close();
}

async function neverReads() {
  const texts = [];
  const binaries = [];
  const slow = new WebSocket(url, [FoxgloveClient.SUPPORTED_SUBPROTOCOL]);
  slow.on("message", (data, isBinary) =>
    isBinary ? binaries.push(Buffer.from(data)) : texts.push(JSON.parse(data.toString())),
  );
  slow.on("error", (error) => fail(`slow client: ${error.message}`));
  await waitFor(() => slow.readyState === WebSocket.OPEN, "the connection");
  await send(frame("V", 1000));
  await send(frame("M", 1000));
  const channels = () =>
    texts.filter((t) => t.op === "advertise").flatMap((t) => t.channels);
  await waitFor(() => channels().filter((c) => c.topic.startsWith("/udp/")).length === 2,
                "the channels of the frames sent");
  slow.send(JSON.stringify({
    op: "subscribe",
    subscriptions: channels().map((c, i) => ({ id: i, channelId: c.id })),
  }));
  await sleep(200);
  slow.pause(); // reads nothing more from here on

  // 100,000 frames in datagrams of 50, 1,000 frames each 10 ms (100,000 frames/s).
  const perDatagram = 50;
  let last = 0;
  for (let burst = 0; burst < 100; ++burst) {
    const sends = [];
    for (let d = 0; d < 20; ++d) {
      let text = "";
      for (let f = 0; f < perDatagram; f += 2) {
        ++last;
        text += frame("V", last) + frame("M", last);
      }
      sends.push(send(text, perDatagram));
    }
    await Promise.all(sends);
    await sleep(10);
  }
  await sleep(300);
  slow.resume();
  const dropped = () =>
    texts.find((t) => t.op === "status" && t.level === 1 && /dropped/.test(t.message));
  // The newest frame's message: opcode 1, subscription, time, then the JSON.
  const newest = () =>
    binaries.some((b) => b[0] === 1 && JSON.parse(b.subarray(13).toString()).raw === last);
  await waitFor(() => dropped() && newest(), "the drop report and the newest frame", 15000);
  slow.close();
}

(async () => {
  if (scenario === "viewer") await viewer();
  else if (scenario === "never-reads") await neverReads();
  else fail(`no scenario ${scenario}`);
  udp.close();
  console.log(JSON.stringify({ framesSent }));
  process.exit(0);
})().catch((error) => {
  console.error(error.message ?? error);
  process.exit(1);
});
