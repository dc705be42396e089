// Recursive descent over the text, depth counted.
#include "channels/json_reader.h"

#include <charconv>
#include <cstdint>

namespace torvane {
namespace {

// Walks the text once with a single cursor, at_, which never goes back except by not being moved.
// The parsing methods return false once error_ is set, and their callers pass that straight up, so
// the cursor still stands near the fault when Failed reports it. A Reader serves one text.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    JsonReading ReadAll() {
        JsonReading reading;
        JsonValue value;
        SkipBlanks();
        // The outermost value has depth 0; each array or object adds one.
        if (!Value(value, 0))
            return Failed();
        SkipBlanks();
        // A valid value followed by more text is refused as a whole, so "1 2" gives an error and
        // not 1.
        if (at_ != text_.size()) {
            error_ = "text after the value";
            return Failed();
        }
        reading.value = std::move(value);
        return reading;
    }

private:
    // The offset is where reading stopped: the text "x" gives "a value expected at byte 0".
    JsonReading Failed() {
        JsonReading reading;
        reading.error = error_ + " at byte " + std::to_string(at_);
        return reading;
    }

    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(const char* why) {
        error_ = why;
        return false;
    }

    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    // Moves the cursor only on a match, so alternatives can be tried one after another. Near the
    // end substr gives a shorter piece, which then compares unequal. It sets no error; the caller
    // words it.
    bool Take(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // Picks the method by the first character alone. `out` must be a fresh JsonValue, since null
    // and false rely on its defaults.
    bool Value(JsonValue& out, std::size_t depth) {
        // Checked before anything is read, so the recursion ends here: 32 nested arrays pass if
        // the innermost is empty, but a value inside it would be at depth 32 and fails.
        if (depth >= kJsonMaxDepth)
            return Fail("nested too deep");
        if (at_ >= text_.size())
            return Fail("a value expected");
        switch (text_[at_]) {
        case '{':
            return Object(out, depth);
        case '[':
            return Array(out, depth);
        case '"':
            out.kind = JsonValue::Kind::String;
            return String(out.text);
        case 't':
            out.kind = JsonValue::Kind::Bool;
            out.boolean = true;
            return Take("true") || Fail("a value expected");
        case 'f':
            out.kind = JsonValue::Kind::Bool;
            return Take("false") || Fail("a value expected");
        case 'n':
            return Take("null") || Fail("a value expected");
        default:
            // A character that starts no value ends up here too, and Number reports it.
            return Number(out);
        }
    }

    bool Object(JsonValue& out, std::size_t depth) {
        out.kind = JsonValue::Kind::Object;
        ++at_;
        SkipBlanks();
        // An empty object is accepted only here, before the loop, so the trailing comma in
        // {"a":1,} fails with "a key expected".
        if (Take("}"))
            return true;
        for (;;) {
            SkipBlanks();
            // String skips its first byte without looking, so the quote has to be confirmed first.
            if (at_ >= text_.size() || text_[at_] != '"')
                return Fail("a key expected");
            std::string key;
            if (!String(key))
                return false;
            SkipBlanks();
            if (!Take(":"))
                return Fail("':' expected");
            SkipBlanks();
            JsonValue item;
            if (!Value(item, depth + 1))
                return false;
            // Key and value are added together once both are read, which keeps keys[i] belonging
            // to items[i]. A repeated key is stored again, and Member finds the first.
            out.keys.push_back(std::move(key));
            out.items.push_back(std::move(item));
            SkipBlanks();
            if (Take("}"))
                return true;
            if (!Take(","))
                return Fail("',' or '}' expected");
        }
    }

    bool Array(JsonValue& out, std::size_t depth) {
        out.kind = JsonValue::Kind::Array;
        ++at_;
        SkipBlanks();
        if (Take("]"))
            return true;
        for (;;) {
            SkipBlanks();
            JsonValue item;
            // After a comma a value must follow, so [1,] fails when Value meets the bracket.
            if (!Value(item, depth + 1))
                return false;
            out.items.push_back(std::move(item));
            SkipBlanks();
            if (Take("]"))
                return true;
            if (!Take(","))
                return Fail("',' or ']' expected");
        }
    }

    bool Hex4(std::uint32_t& code) {
        // at_ never passes the end, so the subtraction cannot wrap.
        if (text_.size() - at_ < 4)
            return Fail("a bad \\u escape");
        const auto [end, error] =
            std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
        // from_chars stops at the first character that is no hex digit and still reports success,
        // so "00g1" is caught only by comparing the end.
        if (error != std::errc() || end != text_.data() + at_ + 4)
            return Fail("a bad \\u escape");
        at_ += 4;
        return true;
    }

    // Each further byte carries 6 bits: U+00E9 becomes C3 A9. Escape has already ruled out
    // surrogates, and a joined pair reaches U+10FFFF at most.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Entered with the cursor just past the backslash.
    bool Escape(std::string& out) {
        if (at_ >= text_.size())
            return Fail("an unfinished string");
        const char c = text_[at_++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return Fail("a bad escape");
        }
        std::uint32_t code = 0;
        if (!Hex4(code))
            return false;
        // The second half of a pair cannot come first.
        if (code >= 0xDC00 && code <= 0xDFFF)
            return Fail("a lone surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!Take("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return Fail("a lone surrogate");
            // Each half gives 10 bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200 = U+1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
        return true;
    }

    bool String(std::string& out) {
        ++at_; // the opening quote
        for (;;) {
            if (at_ >= text_.size())
                return Fail("an unfinished string");
            const char c = text_[at_++];
            if (c == '"')
                return true;
            // Without the cast, a signed char would make bytes from 0x80 up negative, and UTF-8
            // text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("a control character in a string");
            if (c == '\\') {
                if (!Escape(out))
                    return false;
            } else {
                out += c;
            }
        }
    }

    // The JSON grammar checked here; from_chars then reads the digits.
    bool Number(JsonValue& out) {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                ++at_;
            return at_ > from;
        };
        Take("-");
        // Nothing may follow a leading zero but a fraction or an exponent: "01" ends after the 0,
        // and the caller then trips over the 1.
        if (Take("0")) {
        } else if (!digits()) {
            return Fail("a value expected");
        }
        // A point needs a digit after it, so "1." is refused.
        if (Take(".") && !digits())
            return Fail("a bad number");
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            // Takes one sign at most; a second one fails the digit check.
            if (!Take("+"))
                Take("-");
            if (!digits())
                return Fail("a bad number");
        }
        out.kind = JsonValue::Kind::Number;
        const auto [end, error] =
            std::from_chars(text_.data() + start, text_.data() + at_, out.number);
        // The grammar has passed by now, so what fails here is the size, as with 1e999.
        if (end != text_.data() + at_ || error != std::errc())
            return Fail("a number out of range");
        return true;
    }

    // Only a view: the caller's text must outlive the Reader, while the finished tree holds its
    // own strings.
    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

} // namespace

// Searches in order from the start. A value that is not an object has no keys and gives nullptr.
// The pointer leads into items, so it lasts only while this value is alive and unchanged.
const JsonValue* JsonValue::Member(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return &items[i];
    return nullptr;
}

JsonReading ReadJson(std::string_view text) {
    return Reader(text).ReadAll();
}

} // namespace torvane
