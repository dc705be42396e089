// config.ini as the console writes it with the window's design values, and the file itself
// in the test's working directory.
#pragma once

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace torvane::testing {

// The key lines a save of the design values writes, in order.
inline constexpr std::pair<std::string_view, std::string_view> kDesignKeys[] = {
    {"CBAutoOpen_Checked", "0"},
    {"CBComBlinkMute_Checked", "0"},
    {"EditSerialName_Text", R"(\\.\COM10)"},
    {"FMain_Height", "510"},
    {"FMain_Left", "497"},
    {"PageControl_ActivePage", "TabData"},
    {"FMain_Top", "137"},
    {"FMain_Width", "729"},
    {"EditBatVoltageConv_Text", "0.003902912621359"},
    {"EditBatVoltageTresh_Text", "10.0"},
    {"EditSendChannel_Text", "M"},
    {"EditSendRaw_Text", "R0000"},
    {"EditSendValue_Text", "12"},
    {"EditUDPIP_Text", "192.168.1.79"},
    {"EditUDPPort_Text", "9632"},
    {"EditUDPSendPort_Text", "4210"},
    {"EditStaleTime_Text", "1.0"},
};

// The design key lines without those of `keys`, each ended by CR LF.
inline std::string DesignLinesExcept(std::initializer_list<std::string_view> keys) {
    std::string lines;
    for (const auto& [key, value] : kDesignKeys) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            lines.append(key).append("=").append(value).append("\r\n");
    }
    return lines;
}

// The design key lines with the values of `changes` in place of the design values.
inline std::string
DesignLinesWith(std::initializer_list<std::pair<std::string_view, std::string_view>> changes) {
    std::string lines;
    for (auto [key, value] : kDesignKeys) {
        for (const auto& [changedKey, changedValue] : changes) {
            if (changedKey == key)
                value = changedValue;
        }
        lines.append(key).append("=").append(value).append("\r\n");
    }
    return lines;
}

// The whole file a first save of the design values writes, byte for byte.
inline constexpr std::string_view kDesignConfigFile =
    "[Main]\r\n"
    "CBAutoOpen_Checked=0\r\n"
    "CBComBlinkMute_Checked=0\r\n"
    "EditSerialName_Text=\\\\.\\COM10\r\n"
    "FMain_Height=510\r\n"
    "FMain_Left=497\r\n"
    "PageControl_ActivePage=TabData\r\n"
    "FMain_Top=137\r\n"
    "FMain_Width=729\r\n"
    "EditBatVoltageConv_Text=0.003902912621359\r\n"
    "EditBatVoltageTresh_Text=10.0\r\n"
    "EditSendChannel_Text=M\r\n"
    "EditSendRaw_Text=R0000\r\n"
    "EditSendValue_Text=12\r\n"
    "EditUDPIP_Text=192.168.1.79\r\n"
    "EditUDPPort_Text=9632\r\n"
    "EditUDPSendPort_Text=4210\r\n"
    "EditStaleTime_Text=1.0\r\n";

inline constexpr const char* kIniName = "config.ini";

inline void WriteConfig(std::string_view bytes) {
    std::ofstream(kIniName, std::ios::binary) << bytes;
}

// The bytes of config.ini, or nullopt when there is no such file.
inline std::optional<std::string> ReadConfig() {
    std::ifstream in(kIniName, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace torvane::testing
