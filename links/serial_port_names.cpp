#include "links/serial_port_names.h"

#include "channels/conversions.h"

#include <QSerialPortInfo>

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

namespace {

constexpr std::string_view kComPrefix = "COM";
constexpr std::string_view kUnixComPrefix = "/DEV/TTYS";
constexpr std::string_view kWindowsDevicePrefix = R"(\\.\COM)";

// Letter case is folded for ASCII only, like every other text rule of the console.
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view upperPrefix) {
    if (text.size() < upperPrefix.size())
        return false;
    for (std::size_t i = 0; i < upperPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upperPrefix[i])
            return false;
    }
    return true;
}

QString WindowsComDevice(std::int32_t number) {
    return QString::fromUtf8(std::string(kWindowsDevicePrefix) + DecimalText(number));
}

} // namespace

QString WindowsDeviceName(const QString& device) {
    // The rule works on the bytes of the name, as the rest of the protocol does.
    const std::string bytes = device.toStdString();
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
