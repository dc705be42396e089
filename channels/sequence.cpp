/*
 * Reads the text of a motion sequence into a flat list of steps, or into one error with its line
 * and column. ReadSequence runs a Reader over the lines; Tokenize cuts each line into words, which
 * are consumed from left to right through Words, with a Take function per kind of value. Faults
 * leave through Refuse, which throws, so the first one ends the reading and no partial sequence
 * comes out. Repeat blocks sit on a stack while open and are unrolled at their end, so the result
 * holds no loops.
 */
#include "channels/sequence.h"

#include "channels/ascii_case.h"
#include "channels/channel_map.h"
#include "channels/conversions.h"
#include "channels/drive_mix.h"
#include "channels/messages.h"
#include "channels/set_point_frames.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace torvane {
namespace {

struct Token {
    std::string text; // a quoted string's text without its quotes and escapes
    int column = 0;
    bool quoted = false;
};

// Thrown only inside this file, caught by ReadSequence: the error is the result.
struct Refusal {
    SequenceError error;
};

[[noreturn]] void Refuse(int line, int column, std::string message) {
    throw Refusal{{line, column, std::move(message)}};
}

// Taking '\r' as a blank lets a line with a CRLF ending read the same as one with a bare newline.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Returns 0 for a character that is no escape. Tokenize uses the same 0 for a backslash at the end
// of the line, which works because no accepted escape yields 0.
char Unescaped(char c) {
    switch (c) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case '\\':
    case '"':
        return c;
    default:
        return 0;
    }
}

// Words split at blanks; a '#' outside quotes begins a comment.
std::vector<Token> Tokenize(std::string_view line, int lineNumber) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        Token token;
        token.column = static_cast<int>(i) + 1;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    const char escaped = i + 1 < line.size() ? Unescaped(line[i + 1]) : 0;
                    if (escaped == 0)
                        Refuse(lineNumber, static_cast<int>(i) + 1,
                               "unknown escape: use \\n, \\r, \\t, \\\\ or \\\"");
                    token.text += escaped;
                    // The backslash and its partner are consumed together, so an escaped quote
                    // does not close the text: "a\"b" yields a"b.
                    i += 2;
                    continue;
                }
                token.text += c;
                ++i;
            }
            if (!closed)
                Refuse(lineNumber, token.column, "the quoted text has no closing quote");
            // Without this check "a"b would be read as two separate words.
            if (i < line.size() && !IsBlank(line[i]) && line[i] != '#')
                Refuse(lineNumber, static_cast<int>(i) + 1, "a blank must follow the quoted text");
        } else {
            // A quote inside an unquoted word is an ordinary character; it opens a quoted text
            // only at the start of a word.
            while (i < line.size() && !IsBlank(line[i]) && line[i] != '#')
                token.text += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Reads one line's words in order, refusing with the column of the word at fault.
class Words {
public:
    Words(std::vector<Token> tokens, int line, int endColumn)
        : tokens_(std::move(tokens)), line_(line), endColumn_(endColumn) {}

    bool AtEnd() const { return next_ >= tokens_.size(); }
    int Line() const { return line_; }
    // The column of the next word, or just past the line's end.
    int Column() const { return AtEnd() ? endColumn_ : tokens_[next_].column; }

    // The reference points into tokens_, which is not changed after construction, so it stays
    // valid as long as this Words object lives.
    const Token& Take(const char* what) {
        if (AtEnd())
            Refuse(line_, endColumn_, std::string("expected ") + what);
        return tokens_[next_++];
    }
    const Token& TakeWord(const char* what) {
        const Token& token = Take(what);
        if (token.quoted)
            Refuse(line_, token.column, std::string("expected ") + what + ", not a quoted text");
        return token;
    }
    // Consumes the word only on a match, so callers can try one keyword after another. Quoted
    // words never match: "set" in quotes is text, not a command.
    bool TakeIf(std::string_view keyword) {
        if (AtEnd() || tokens_[next_].quoted ||
            !EqualsIgnoringAsciiCase(tokens_[next_].text, keyword))
            return false;
        ++next_;
        return true;
    }
    void Expect(std::string_view keyword) {
        const int column = Column();
        if (!TakeIf(keyword))
            Refuse(line_, column, "expected \"" + std::string(keyword) + "\"");
    }
    void ExpectEnd() const {
        if (!AtEnd())
            Refuse(line_, tokens_[next_].column,
                   "unexpected \"" + tokens_[next_].text + "\" at the end of the line");
    }

private:
    std::vector<Token> tokens_;
    std::size_t next_ = 0;
    int line_;
    int endColumn_;
};

// Wants digits before a point and after it: -0.5 and 12 pass, while .5, 1. and 1e3 do not. Words
// such as inf and nan are kept out as well.
bool IsDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t fraction = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++fraction;
        if (fraction == 0)
            return false;
    }
    return digits > 0 && i == text.size();
}

std::optional<double> DecimalValue(std::string_view text) {
    if (!IsDecimal(text))
        return std::nullopt;
    // std::from_chars accepts a minus sign but no plus. front() has a character to return because
    // IsDecimal has already refused the empty text.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "500ms", "2s", "1.5s", "2min".
std::chrono::milliseconds TakeDuration(Words& words, bool zeroAllowed) {
    const Token& token = words.TakeWord("a time such as 500ms, 2s or 1min");
    const std::string_view text = token.text;
    // Only digits and points belong to the number, so "-5s" leaves an empty number and is refused.
    // "1.5s" splits at index 3 and becomes 1.5 * 1000 = 1500 ms.
    std::size_t unitAt = 0;
    while (unitAt < text.size() &&
           ((text[unitAt] >= '0' && text[unitAt] <= '9') || text[unitAt] == '.'))
        ++unitAt;
    const std::string_view unit = text.substr(unitAt);
    double scale = 0;
    if (EqualsIgnoringAsciiCase(unit, "ms"))
        scale = 1;
    else if (EqualsIgnoringAsciiCase(unit, "s"))
        scale = 1000;
    else if (EqualsIgnoringAsciiCase(unit, "min"))
        scale = 60'000;
    const std::optional<double> number = DecimalValue(text.substr(0, unitAt));
    // A scale of 0 means an unknown or absent unit, so a bare "500" is refused.
    if (scale == 0 || !number)
        Refuse(words.Line(), token.column,
               "\"" + token.text + "\" is not a time such as 500ms, 2s or 1min");
    // Rounding comes before the zero check: 0.4ms becomes 0 and is refused where zero is not
    // allowed, while 0.5ms becomes 1.
    const double ms = std::round(*number * scale);
    // Compared as a double, before the cast, because converting a double too large for the integer
    // type is undefined.
    if (ms > static_cast<double>(kMaxStepDuration.count()))
        Refuse(words.Line(), token.column, "a step lasts at most an hour");
    if (ms <= 0 && !zeroAllowed)
        Refuse(words.Line(), token.column, "the time must be longer than 0");
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

std::int32_t TakeInteger(Words& words, const char* what) {
    const Token& token = words.TakeWord(what);
    const std::optional<std::int32_t> value = TryParseInt(token.text);
    if (!value)
        Refuse(words.Line(), token.column, "\"" + token.text + "\" is not " + what);
    return *value;
}

// "m0 1000 m1 -500 a0 50": speeds within what the field carries, accelerations 0 to 255.
SetPointChange TakeChange(Words& words) {
    SetPointChange change;
    const int first = words.Column();
    while (!words.AtEnd()) {
        const int column = words.Column();
        std::optional<std::int32_t>* slot = nullptr;
        int* slotColumn = nullptr;
        bool speed = true;
        if (words.TakeIf("m0")) {
            slot = &change.speed0;
            slotColumn = &change.columns.speed0;
        } else if (words.TakeIf("m1")) {
            slot = &change.speed1;
            slotColumn = &change.columns.speed1;
        } else if (words.TakeIf("a0")) {
            slot = &change.acceleration0;
            slotColumn = &change.columns.acceleration0;
            speed = false;
        } else if (words.TakeIf("a1")) {
            slot = &change.acceleration1;
            slotColumn = &change.columns.acceleration1;
            speed = false;
        } else {
            // Stops without complaint at the first word that is not a key and leaves it for the
            // caller, which is how a ramp finds its "over".
            break;
        }
        // In "set m0 100 M0 200" the second key matches despite its case and is refused at column
        // 12.
        if (slot->has_value())
            Refuse(words.Line(), column, "named twice on this line");
        const int valueColumn = words.Column();
        const std::int32_t value =
            TakeInteger(words, speed ? "a speed (an integer)" : "an acceleration (an integer)");
        if (speed && (value < -kHighestSpeed || value > kHighestSpeed))
            Refuse(words.Line(), valueColumn, "a speed is from -32767 to 32767");
        if (!speed && (value < kLowestAcceleration || value > kHighestAcceleration))
            Refuse(words.Line(), valueColumn, "an acceleration is from 0 to 255");
        *slot = value;
        *slotColumn = valueColumn;
    }
    // Catches a line without any key, such as a bare "set", and points at the column where the
    // first key was due.
    if (!change.speed0 && !change.speed1 && !change.acceleration0 && !change.acceleration1)
        Refuse(words.Line(), first, "expected m0, m1, a0 or a1 and a value");
    return change;
}

// Without "via" the link is udp; once "via" is there, a link name must follow.
SequenceLink TakeLink(Words& words) {
    if (!words.TakeIf("via"))
        return SequenceLink::Udp;
    const int column = words.Column();
    if (words.TakeIf("udp"))
        return SequenceLink::Udp;
    if (words.TakeIf("serial"))
        return SequenceLink::Serial;
    if (words.TakeIf("both"))
        return SequenceLink::Both;
    Refuse(words.Line(), column, "expected udp, serial or both");
}

char TakeChannel(Words& words) {
    const Token& token = words.TakeWord("a channel letter");
    if (token.text.size() != 1 || !IsChannelLetter(token.text[0]))
        Refuse(words.Line(), token.column, "\"" + token.text + "\" is not a channel letter");
    return token.text[0];
}

Comparison TakeComparison(Words& words) {
    static constexpr std::pair<std::string_view, Comparison> kComparisons[] = {
        {"<", Comparison::Less},    {"<=", Comparison::LessOrEqual},
        {">", Comparison::Greater}, {">=", Comparison::GreaterOrEqual},
        {"==", Comparison::Equal},  {"!=", Comparison::NotEqual},
    };
    // The sign must be a word of its own: "A > 5" gives three words, while "A>5" is one word,
    // which TakeChannel has already refused for its length.
    const Token& token = words.TakeWord("a comparison: <, <=, >, >=, == or !=");
    for (const auto& [text, comparison] : kComparisons)
        if (token.text == text)
            return comparison;
    Refuse(words.Line(), token.column,
           "\"" + token.text + "\" is not a comparison: <, <=, >, >=, == or !=");
}

// Set-points travel only as set, ramp and stop, so the run's owner of motion sees them all.
void RefuseSetPoints(const std::string& bytes, const Words& words, int column) {
    // Looks at the encoded bytes, not at the words, so the frame and raw forms go through the same
    // test.
    if (SetPointsIn(bytes) != SetPointContent::None)
        Refuse(words.Line(), column, "motor set-points go as set, ramp or stop, not as a send");
}

SendStep TakeSend(Words& words) {
    SendStep send;
    const int kindColumn = words.Column();
    if (words.TakeIf("frame")) {
        const int column = words.Column();
        const char channel = TakeChannel(words);
        const std::int32_t value = TakeInteger(words, "a frame value (an integer)");
        send.bytes = ChannelValueCommand(channel, value);
        RefuseSetPoints(send.bytes, words, column);
    } else if (words.TakeIf("raw")) {
        const Token& text = words.Take("a quoted text");
        if (!text.quoted)
            Refuse(words.Line(), text.column, "expected a quoted text");
        if (text.text.empty())
            Refuse(words.Line(), text.column, "the text is empty");
        send.bytes = text.text;
        RefuseSetPoints(send.bytes, words, text.column);
    } else {
        Refuse(words.Line(), kindColumn, "expected \"frame\" or \"raw\"");
    }
    send.link = TakeLink(words);
    return send;
}

// A block whose end line has not been reached. firstStep is an index into the steps, not a
// pointer, as the vector may move its elements while the block fills. line and column say where
// the repeat stands, for errors found only later.
struct OpenRepeat {
    std::size_t firstStep;
    std::int32_t count;
    int line;
    int column;
};

class Reader {
public:
    // Good for one use, since the sequence is moved out at the end. A text ending in a newline
    // yields one more empty line, which adds no step.
    Sequence Read(std::string_view text) {
        int lineNumber = 0;
        while (true) {
            ++lineNumber;
            const std::size_t lineEnd = text.find('\n');
            const std::string_view line = text.substr(0, lineEnd);
            ReadLine(line, lineNumber);
            if (lineEnd == std::string_view::npos)
                break;
            text.remove_prefix(lineEnd + 1);
        }
        if (!repeats_.empty())
            Refuse(repeats_.back().line, repeats_.back().column, "\"repeat\" has no \"end\"");
        return std::move(sequence_);
    }

private:
    void ReadLine(std::string_view line, int lineNumber) {
        Words words(Tokenize(line, lineNumber), lineNumber, static_cast<int>(line.size()) + 1);
        // Blank lines and comment lines add no step but still count for the line numbers.
        if (words.AtEnd())
            return;
        const int column = words.Column();
        if (words.TakeIf("set")) {
            // The step is parsed before Add runs, so the ExpectEnd in there sees whatever words
            // are left.
            Add({SetStep{TakeChange(words)}, lineNumber}, words);
        } else if (words.TakeIf("ramp")) {
            RampStep ramp;
            ramp.change = TakeChange(words);
            if (!ramp.change.speed0 && !ramp.change.speed1)
                Refuse(lineNumber, column, "a ramp needs a speed: m0, m1 or both");
            words.Expect("over");
            ramp.duration = TakeDuration(words, false);
            Add({ramp, lineNumber}, words);
        } else if (words.TakeIf("hold")) {
            // Zero is allowed for a hold, unlike for a ramp or a timeout.
            Add({HoldStep{TakeDuration(words, true)}, lineNumber}, words);
        } else if (words.TakeIf("send")) {
            Add({TakeSend(words), lineNumber}, words);
        } else if (words.TakeIf("wait")) {
            WaitStep wait;
            wait.channel = TakeChannel(words);
            wait.comparison = TakeComparison(words);
            const Token& value = words.TakeWord("a number");
            const std::optional<double> number = DecimalValue(value.text);
            if (!number)
                Refuse(lineNumber, value.column, "\"" + value.text + "\" is not a number");
            wait.value = *number;
            words.Expect("timeout");
            wait.timeout = TakeDuration(words, false);
            Add({wait, lineNumber}, words);
        } else if (words.TakeIf("stop")) {
            Add({StopStep{}, lineNumber}, words);
        } else if (words.TakeIf("repeat")) {
            const int countColumn = words.Column();
            const std::int32_t count = TakeInteger(words, "a number of times");
            // CloseRepeat subtracts 1 from the count as an unsigned number, which would wrap for
            // 0.
            if (count < 1)
                Refuse(lineNumber, countColumn, "a block repeats at least once");
            words.ExpectEnd();
            // Nothing is copied yet; the body is whatever steps are added from this index on,
            // including those an inner block has unrolled.
            repeats_.push_back({sequence_.steps.size(), count, lineNumber, column});
        } else if (words.TakeIf("end")) {
            words.ExpectEnd();
            if (repeats_.empty())
                Refuse(lineNumber, column, "\"end\" without \"repeat\"");
            // The entry is popped only after the call, because CloseRepeat works on a reference to
            // it.
            CloseRepeat(repeats_.back());
            repeats_.pop_back();
        } else {
            Refuse(lineNumber, column,
                   "unknown command: use set, ramp, hold, send, wait, repeat, end or stop");
        }
    }

    void Add(SequenceStep step, const Words& words) {
        words.ExpectEnd();
        // Together with the test in CloseRepeat this keeps the size at or below kMaxSequenceSteps,
        // which the subtraction there relies on.
        if (sequence_.steps.size() >= kMaxSequenceSteps)
            Refuse(step.line, 1, TooLong());
        sequence_.steps.push_back(std::move(step));
    }

    // The block is written out `count` times, so a run only ever moves forward.
    void CloseRepeat(const OpenRepeat& repeat) {
        auto& steps = sequence_.steps;
        // Inner blocks close first and count as part of the outer body. A set and a hold repeated
        // 3 times give 4 steps; with an outer count of 2, one copy of those 4 makes 8.
        const std::size_t body = steps.size() - repeat.firstStep;
        // An empty block adds nothing however often it repeats, and the division below needs a
        // body above 0.
        if (body == 0)
            return;
        const std::size_t copies = static_cast<std::size_t>(repeat.count) - 1;
        // Dividing the room left avoids a product that could overflow. With room for 10 steps and
        // a body of 3, up to 3 copies pass.
        if (copies > (kMaxSequenceSteps - steps.size()) / body)
            Refuse(repeat.line, repeat.column, TooLong());
        steps.reserve(steps.size() + copies * body);
        for (std::size_t copy = 0; copy < copies; ++copy)
            for (std::size_t i = 0; i < body; ++i)
                steps.push_back(steps[repeat.firstStep + i]);
    }

    static std::string TooLong() {
        return "the sequence would run more than " + std::to_string(kMaxSequenceSteps) + " steps";
    }

    Sequence sequence_;
    std::vector<OpenRepeat> repeats_;
};

} // namespace

// Exactly one of the two results is set. Other exceptions, such as a failed allocation, pass
// through to the caller.
SequenceReadResult ReadSequence(std::string_view text) {
    try {
        return {Reader().Read(text), std::nullopt};
    } catch (const Refusal& refusal) {
        return {std::nullopt, refusal.error};
    }
}

std::string DescribeSequenceError(const SequenceError& error) {
    return "Line " + std::to_string(error.line) + ", column " + std::to_string(error.column) +
           ": " + error.message;
}

} // namespace torvane
