// A small JSON reader for messages from the network: the whole text into a tree, with the depth
// of nesting bounded, so no input can run it out of stack. Texts are taken as they are sent
// (RFC 8259); a number is read as a double.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

inline constexpr std::size_t kJsonMaxDepth = 32;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;              // String
    std::vector<JsonValue> items;  // Array; an Object's values
    std::vector<std::string> keys; // Object: the key of each of `items`

    // An object's member of that key (the first of several), or nullptr.
    const JsonValue* Member(std::string_view key) const;
};

struct JsonReading {
    std::optional<JsonValue> value;
    std::string error; // why there is no value
};

// The one JSON value `text` holds, with blanks around it; nesting deeper than kJsonMaxDepth, a
// bad escape, a control character in a string or anything after the value is an error.
JsonReading ReadJson(std::string_view text);

} // namespace torvane
