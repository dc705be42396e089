/*
 * Builds one readable log line from a received message. DescribeMessage quotes the raw bytes, has
 * DescribeFrame put each decoded frame into words, and adds a note on any unfinished frame. The
 * functions keep no state and describe only what a frame means; they change nothing in the robot.
 */
#include "robot/message_log.h"

#include "channels/conversions.h"
#include "channels/messages.h"
#include "robot/more_channels.h"
#include "robot/motor_command.h"

namespace torvane::robot {

namespace {

constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';

std::string DescribeSetPoint(const MotorSetPoint& setPoint) {
    // The motor field is a whole byte, so it can hold up to 255; a value with 5 there gives "motor
    // 5: no such motor, ignored".
    if (setPoint.motor >= kMotorCount)
        return "motor " + DecimalText(setPoint.motor) + ": no such motor, ignored";
    std::string text = "motor " + DecimalText(setPoint.motor) + ": speed " +
                       DecimalText(setPoint.speed) + ", acceleration " +
                       DecimalText(setPoint.acceleration);
    // Both fields must match: speed 0 with another acceleration is an ordinary set-point that
    // happens to end at rest.
    if (setPoint.speed == 0 && setPoint.acceleration == kStopAcceleration)
        text += " (stop)";
    return text;
}

} // namespace

std::string QuotedBytes(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        switch (c) {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            // Bytes from 0x80 up fail this test whether char is signed (negative) or unsigned
            // (above '~'). The cast through unsigned char below then keeps 0xFF as 255, written
            // \xFF, where sign extension would give eight digits.
            if (c >= kFirstPrintable && c <= kLastPrintable)
                text += c;
            else
                text +=
                    "\\x" + HexUpper(static_cast<std::uint32_t>(static_cast<unsigned char>(c)), 2);
        }
    }
    return text + "\"";
}

std::string DescribeFrame(const Frame& frame) {
    if (frame.channel == kMotorSetPointChannel)
        return DescribeSetPoint(DecodeMotorSetPoint(frame.value));
    if (frame.channel == kHeaterChannel)
        return frame.value != 0 ? "heater fault on" : "heater fault off";
    return "channel " + std::string(1, frame.channel) + " value " + DecimalText(frame.value) +
           ": no effect";
}

// For example, source "udp" with the bytes S006405DC and their one frame gives: udp "S006405DC" ->
// motor 0: speed 1500, acceleration 100.
std::string DescribeMessage(std::string_view source, std::string_view bytes,
                            const std::vector<Frame>& frames, Remainder remainder) {
    std::vector<std::string> parts;
    for (const Frame& frame : frames)
        parts.push_back(DescribeFrame(frame));
    if (remainder == Remainder::kFrameUnderWay)
        parts.emplace_back("frame under way");
    if (remainder == Remainder::kFrameDropped)
        parts.emplace_back("incomplete frame dropped");
    // Reached with no parts only when there are no frames and the remainder is kNone.
    if (parts.empty())
        parts.emplace_back("no frame");

    std::string line = std::string(source) + " " + QuotedBytes(bytes) + " -> ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? "" : "; ") + parts[i];
    return line;
}

} // namespace torvane::robot
