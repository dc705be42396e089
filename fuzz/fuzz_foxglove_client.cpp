// Fuzzes what a live view client may send: any text is read as a subscribe, an unsubscribe, an
// operation not offered or a malformed message, never more; a subscribe or unsubscribe written
// again as JSON reads back the same; the status that answers an unsupported operation, quoting
// it, is JSON a client can read.
#include "channels/foxglove_protocol.h"
#include "channels/json_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::string Subscribe(const torvane::FoxgloveSubscribe& subscribe) {
    std::string text = R"({"op":"subscribe","subscriptions":[)";
    for (std::size_t i = 0; i < subscribe.subscriptions.size(); ++i) {
        text += i == 0 ? "" : ",";
        text += R"({"id":)" + std::to_string(subscribe.subscriptions[i].id) + R"(,"channelId":)" +
                std::to_string(subscribe.subscriptions[i].channelId) + "}";
    }
    return text + "]}";
}

std::string Unsubscribe(const torvane::FoxgloveUnsubscribe& unsubscribe) {
    std::string text = R"({"op":"unsubscribe","subscriptionIds":[)";
    for (std::size_t i = 0; i < unsubscribe.subscriptionIds.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(unsubscribe.subscriptionIds[i]);
    return text + "]}";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FoxgloveClientMessage message = ReadFoxgloveClientMessage(text);
    if (const auto* subscribe = std::get_if<FoxgloveSubscribe>(&message)) {
        const auto again = ReadFoxgloveClientMessage(Subscribe(*subscribe));
        Require(std::get<FoxgloveSubscribe>(again).subscriptions == subscribe->subscriptions);
    } else if (const auto* unsubscribe = std::get_if<FoxgloveUnsubscribe>(&message)) {
        const auto again = ReadFoxgloveClientMessage(Unsubscribe(*unsubscribe));
        Require(std::get<FoxgloveUnsubscribe>(again).subscriptionIds ==
                unsubscribe->subscriptionIds);
    } else if (const auto* unsupported = std::get_if<FoxgloveUnsupported>(&message)) {
        Require(unsupported->op.size() <= 64);
        const JsonReading status =
            ReadJson(FoxgloveStatus(FoxgloveStatusLevel::Error,
                                    "The operation \"" + unsupported->op + "\" is not offered"));
        Require(status.value.has_value());
    } else {
        Require(!std::get<FoxgloveMalformed>(message).why.empty());
    }
    return 0;
}
