// The live stream's JSON: keys worked out once per map, objects packed per tick.
#include "channels/stream_json.h"

#include "channels/real_text.h"

#include <charconv>
#include <cmath>
#include <set>

namespace torvane {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // bounds of the second byte, which rule out the bad forms
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// The first `characters` characters of `text`, bad bytes each counted as one U+FFFD.
std::string CutName(std::string_view text, std::size_t characters) {
    std::string cut;
    for (std::size_t kept = 0; !text.empty() && kept < characters; ++kept) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            cut += kReplacementCharacter;
            text.remove_prefix(1);
        } else {
            cut += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return cut;
}

// Seconds since 1970 to the microsecond take sixteen digits: the shortest exact text, not a
// value's fifteen.
void AppendSeconds(std::string& out, double seconds) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    out.append(buffer, written.ptr);
}

// Appended to a string that holds the quote, not inserted before the name: GCC 12 warns (a false
// -Wrestrict) on a literal added in front of a temporary string.
std::string QuotedField(std::string_view name) {
    std::string field = "\"";
    field += JsonStringContent(name);
    field += "\":";
    return field;
}

} // namespace

std::size_t ChannelIndex(char letter) {
    if (letter >= 'G' && letter <= 'Z')
        return static_cast<std::size_t>(letter - 'G');
    if (letter >= 'g' && letter <= 'z')
        return static_cast<std::size_t>(letter - 'g') + 20;
    return kChannelCount;
}

std::string JsonStringContent(std::string_view text) {
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            out += kReplacementCharacter;
            text.remove_prefix(1);
            continue;
        }
        const char c = text.front();
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
    return out;
}

std::array<std::string, kChannelCount> StreamChannelNames(const ChannelMap& map) {
    std::array<std::string, kChannelCount> names;
    std::set<std::string> taken = {std::string(kStreamTimestampField)};
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        const char letter = kChannelLetters[i];
        std::string name = CutName(map.Find(letter)->DisplayName(letter), kStreamNameCharacters);
        while (taken.count(name) != 0)
            name += std::string(" (") + letter + ")";
        taken.insert(name);
        names[i] = std::move(name);
    }
    return names;
}

StreamFieldNames::StreamFieldNames(const ChannelMap& map) {
    const std::array<std::string, kChannelCount> names = StreamChannelNames(map);
    for (std::size_t i = 0; i < kChannelCount; ++i)
        fields_[i] = QuotedField(names[i]);
}

void StreamTick::Add(char letter, double value, double seconds) {
    const std::size_t index = ChannelIndex(letter);
    if (index == kChannelCount)
        return;
    if (Empty() || seconds > seconds_)
        seconds_ = seconds;
    values_[index] = value;
    present_.set(index);
}

void StreamTick::Clear() {
    present_.reset();
    seconds_ = 0.0;
}

std::vector<std::string> StreamTick::Encode(const StreamFieldNames& names) const {
    std::string head = "{";
    head += QuotedField(kStreamTimestampField);
    AppendSeconds(head, std::isfinite(seconds_) ? seconds_ : 0.0);

    std::vector<std::string> datagrams;
    std::string object;
    std::string field;
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        if (!present_.test(i) || !std::isfinite(values_[i]))
            continue;
        field = "," + names.Field(i);
        AppendReal(field, values_[i]);
        // The closing brace must fit too.
        if (!object.empty() && object.size() + field.size() + 1 >= kStreamDatagramLimit) {
            datagrams.push_back(object + "}");
            object.clear();
        }
        if (object.empty())
            object = head;
        object += field;
    }
    if (!object.empty())
        datagrams.push_back(object + "}");
    return datagrams;
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    out += JsonStringContent(text);
    out += '"';
}

} // namespace torvane
