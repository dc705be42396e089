// The live view's protocol core: the JSON reader, the client's messages read and checked, the
// server's messages as a client reads them, and the bytes of the binary ones.
#include "channels/foxglove_protocol.h"
#include "channels/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace torvane {
namespace foxglove_protocol_test {

// Feeds texts to the JSON reader and to the client message reader and checks what is accepted,
// then goes the other way: server messages are built and read back through the same JSON reader. A
// client message comes back as a variant, and the alternative it holds says whether it was
// understood, unsupported or malformed. The binary messages are not JSON, so they are compared
// byte for byte. Since the server tests rely on ReadJson, a failure in the reader's own tests
// should be looked at first.
TEST(JsonReader, ReadsWhatJsonAllowsAndNothingElse) {
    struct Row {
        std::string text;
        bool valid;
    };
    const std::vector<Row> rows = {
        {R"({"a":[1,-2.5e3,true,false,null,"x\u00e9\ud83d\ude00\n"]})", true},
        {" \t\r\n[] ", true},
        {"0", true},
        {"-0.5E+2", true},
        {"", false},
        {"{", false},
        {R"({"a" 1})", false},
        {R"({"a":1,})", false},
        {"[1,]", false},
        {"01", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"1e999", false}, // no finite double
        {"nul", false},
        {"\"tab\there\"", false},
        {R"("\x")", false},
        {R"("\ud83d")", false},
        {R"("\ude00")", false},
        {R"("\u12")", false},
        {"[1] 2", false},
        {std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']'), true},
        {std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']'), false},
        {std::string(100000, '['), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadJson(row.text).value.has_value(), row.valid) << row.text.substr(0, 80);
}

TEST(JsonReader, KeepsValuesKeysAndDecodedText) {
    const JsonReading reading = ReadJson(R"({"n":42.5,"s":"a\"\\\/\u00e9\ud83d\ude00","l":[1,2]})");
    // Stops the test here on failure, since the lines below dereference the optional.
    ASSERT_TRUE(reading.value) << reading.error;
    EXPECT_EQ(reading.value->Member("n")->number, 42.5);
    EXPECT_EQ(reading.value->Member("s")->text, "a\"\\/\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(reading.value->Member("l")->items.size(), 2u);
    // An absent key gives a null pointer, so a caller has to check the result for a key that may
    // be missing.
    EXPECT_EQ(reading.value->Member("none"), nullptr);
}

TEST(FoxgloveClientMessage, SubscribeAndUnsubscribe) {
    const FoxgloveClientMessage subscribe = ReadFoxgloveClientMessage(
        R"({"op":"subscribe","subscriptions":[{"id":0,"channelId":4294967295},{"channelId":3,"id":7}]})");
    ASSERT_TRUE(std::holds_alternative<FoxgloveSubscribe>(subscribe));
    // The second object names channelId first and still gives {7, 3}, so keys are matched by name
    // and not by position. Zero and 4294967295, the ends of the unsigned 32-bit range, are both
    // accepted.
    EXPECT_EQ(std::get<FoxgloveSubscribe>(subscribe).subscriptions,
              (std::vector<FoxgloveSubscription>{{0, 4294967295u}, {7, 3}}));

    const FoxgloveClientMessage unsubscribe =
        ReadFoxgloveClientMessage(R"({"subscriptionIds":[7,0],"op":"unsubscribe"})");
    ASSERT_TRUE(std::holds_alternative<FoxgloveUnsubscribe>(unsubscribe));
    EXPECT_EQ(std::get<FoxgloveUnsubscribe>(unsubscribe).subscriptionIds,
              (std::vector<std::uint32_t>{7, 0}));
}

TEST(FoxgloveClientMessage, TellsUnsupportedFromMalformed) {
    enum Kind { Unsupported, Malformed };
    struct Row {
        std::string text;
        Kind kind;
    };
    // An op that is a string but neither subscribe nor unsubscribe is Unsupported, even an unknown
    // one. Ids must be whole numbers from 0 to 4294967295, so -1, 1.5, 4294967296 and "1" each
    // make the whole message malformed. In the last row the 70000 blanks are legal JSON, which
    // leaves the length as the only reason to refuse it.
    const std::vector<Row> rows = {
        {R"({"op":"advertise","channels":[{"id":1,"topic":"/cmd_vel","encoding":"json","schemaName":"x"}]})",
         Unsupported},
        {R"({"op":"unadvertise","channelIds":[1]})", Unsupported},
        {R"({"op":"getParameters","parameterNames":[]})", Unsupported},
        {R"({"op":"somethingNew"})", Unsupported},
        {"", Malformed},
        {"hello", Malformed},
        {"[]", Malformed},
        {R"({"op":3})", Malformed},
        {R"({"subscriptions":[]})", Malformed},
        {R"({"op":"subscribe"})", Malformed},
        {R"({"op":"subscribe","subscriptions":{}})", Malformed},
        {R"({"op":"subscribe","subscriptions":[{"id":1}]})", Malformed},
        {R"({"op":"subscribe","subscriptions":[{"id":-1,"channelId":1}]})", Malformed},
        {R"({"op":"subscribe","subscriptions":[{"id":1.5,"channelId":1}]})", Malformed},
        {R"({"op":"subscribe","subscriptions":[{"id":4294967296,"channelId":1}]})", Malformed},
        {R"({"op":"subscribe","subscriptions":[{"id":"1","channelId":1}]})", Malformed},
        {R"({"op":"subscribe","subscriptions":[1]})", Malformed},
        {R"({"op":"unsubscribe","subscriptionIds":["1"]})", Malformed},
        {R"({"op":"unsubscribe"})", Malformed},
        {R"({"op":"subscribe","subscriptions":[]} trailing)", Malformed},
        {R"({"op":"unsubscribe","subscriptionIds":[)" + std::string(70000, ' ') + "]}",
         Malformed}, // too long, though well formed
    };
    for (const Row& row : rows) {
        const FoxgloveClientMessage message = ReadFoxgloveClientMessage(row.text);
        // Both alternatives are tested for each row, so a malformed message taken for a subscribe
        // fails too.
        EXPECT_EQ(std::holds_alternative<FoxgloveUnsupported>(message), row.kind == Unsupported)
            << row.text.substr(0, 80);
        EXPECT_EQ(std::holds_alternative<FoxgloveMalformed>(message), row.kind == Malformed)
            << row.text.substr(0, 80);
    }
    const auto advertise = ReadFoxgloveClientMessage(R"({"op":"advertise","channels":[]})");
    EXPECT_EQ(std::get<FoxgloveUnsupported>(advertise).op, "advertise");
    const auto longOp = ReadFoxgloveClientMessage(R"({"op":")" + std::string(100, 'x') + "\"}");
    // The op kept for an unsupported message is cut to 64 characters, here from 100, so a client
    // cannot make it arbitrarily long.
    EXPECT_EQ(std::get<FoxgloveUnsupported>(longOp).op.size(), 64u);
}

TEST(FoxgloveServerMessages, ReadBackAsAClientReadsThem) {
    // The quotes in the name have to be escaped on the way out, or the text would not read back.
    const JsonReading info = ReadJson(FoxgloveServerInfo("Torvane \"1\"", "s1"));
    ASSERT_TRUE(info.value) << info.error;
    EXPECT_EQ(info.value->Member("op")->text, "serverInfo");
    EXPECT_EQ(info.value->Member("name")->text, "Torvane \"1\"");
    ASSERT_EQ(info.value->Member("capabilities")->items.size(), 1u); // no clientPublish
    EXPECT_EQ(info.value->Member("capabilities")->items[0].text, "time");

    const std::vector<FoxgloveChannel> channels = {
        {3, "/udp/Battery", "json", "torvane.Frame", R"({"type":"object"})", "jsonschema"},
        {9, "/alarms", "json", "torvane.Alarm", "{}", "jsonschema"}};
    const JsonReading advertise = ReadJson(FoxgloveAdvertise(channels));
    ASSERT_TRUE(advertise.value) << advertise.error;
    EXPECT_EQ(advertise.value->Member("op")->text, "advertise");
    // This refers into the reading held by advertise, which must outlive it.
    const std::vector<JsonValue>& listed = advertise.value->Member("channels")->items;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].Member("id")->number, 3);
    EXPECT_EQ(listed[0].Member("topic")->text, "/udp/Battery");
    // The schema travels as a JSON string inside the message, so it comes back as text with its
    // quotes restored and not as a nested object.
    EXPECT_EQ(listed[0].Member("schema")->text, R"({"type":"object"})");
    EXPECT_EQ(listed[1].Member("schemaEncoding")->text, "jsonschema");

    const std::vector<std::uint32_t> ids = {3, 9};
    const JsonReading unadvertise = ReadJson(FoxgloveUnadvertise(ids));
    ASSERT_TRUE(unadvertise.value);
    EXPECT_EQ(unadvertise.value->Member("channelIds")->items[1].number, 9);

    const JsonReading status =
        ReadJson(FoxgloveStatus(FoxgloveStatusLevel::Warning, "bad \xFF byte"));
    ASSERT_TRUE(status.value);
    EXPECT_EQ(status.value->Member("level")->number, 1);
    // The byte FF never occurs in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, which keeps
    // the message valid for the client.
    EXPECT_EQ(status.value->Member("message")->text, "bad \xEF\xBF\xBD byte");
    // No id was passed, and the key is then left out altogether.
    EXPECT_EQ(status.value->Member("id"), nullptr);
}

TEST(FoxgloveServerMessages, BinaryMessagesAreLittleEndian) {
    // The arguments are chosen so that, lowest byte first, they count up from 01 to 0C. With the
    // leading 01 that makes 1 + 4 + 8 = 13 bytes.
    const auto data = FoxgloveMessageDataHeader(0x04030201u, 0x0C0B0A0908070605ull);
    EXPECT_EQ(std::string(data.data(), data.size()),
              std::string("\x01\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 13));
    // The set top bit shows that all 64 bits survive. The expected string needs its length of 9,
    // because it contains zero bytes that would otherwise end it.
    const auto time = FoxgloveTime(0x8000000000000001ull);
    EXPECT_EQ(std::string(time.data(), time.size()),
              std::string("\x02\x01\x00\x00\x00\x00\x00\x00\x80", 9));
}

} // namespace foxglove_protocol_test
} // namespace torvane
