#include "links/serial_port_names.h"

#include "channels/ascii_case.h"
#include "channels/conversions.h"
#include "text/utf8.h"

#include <QSerialPortInfo>

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

namespace {

constexpr std::string_view kComPrefix = "COM";
constexpr std::string_view kUnixComPrefix = "/DEV/TTYS";
constexpr std::string_view kWindowsDevicePrefix = R"(\\.\COM)";

QString WindowsComDevice(std::int32_t number) {
    return FromUtf8(std::string(kWindowsDevicePrefix) + DecimalText(number));
}

} // namespace

QString WindowsDeviceName(const QString& device) {
    // The rule works on the bytes of the name, as the rest of the protocol does.
    const std::string bytes = Utf8(device);
    const std::string_view name = bytes;

    if (StartsWithIgnoringAsciiCase(name, kComPrefix)) {
        const std::int32_t number = ParseIntOr(name.substr(kComPrefix.size()), 0);
        return number != 0 ? WindowsComDevice(number) : device;
    }
    if (StartsWithIgnoringAsciiCase(name, kUnixComPrefix)) {
        // ttyS0 is COM1. -2 is the fallback, so a name without a number maps to COM-1,
        // while an explicit -1 (which would give COM0) keeps the name as typed.
        const std::int32_t number = ParseIntOr(name.substr(kUnixComPrefix.size()), -2);
        if (number == -1)
            return device;
        // 32-bit arithmetic like every other integer here: ttyS2147483647 wraps.
        const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) + 1U);
        return WindowsComDevice(next);
    }
    return device;
}

QStringList AvailableSerialPortNames() {
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names.append(port.systemLocation());
    names.sort();
    names.removeDuplicates();
    return names;
}

} // namespace torvane
