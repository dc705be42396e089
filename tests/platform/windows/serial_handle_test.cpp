// The serial link's writes on Windows handles: a file stands in for the device, opened for
// overlapped I/O as QSerialPort opens a port, and a pipe nobody reads for a device that takes
// nothing.
#include "platform/serial_handle.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

namespace torvane::testing {
namespace serial_handle_test {

using namespace std::chrono_literals;
using testing::PrintTo;
using testing::RowName;

platform::SerialDeadline In(std::chrono::milliseconds time) {
    return std::chrono::steady_clock::now() + time;
}

struct WriteRow {
    std::string name;
    DWORD flags;
    std::string bytes;
};

class SerialWrite : public ::testing::TestWithParam<WriteRow> {};

TEST_P(SerialWrite, ReachesTheHandleInFull) {
    const HANDLE file =
        ::CreateFileW(L"device.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | GetParam().flags, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A write the device has not finished at once hands over the rest at the next call.
    const auto handle = reinterpret_cast<std::intptr_t>(file);
    for (std::string rest = GetParam().bytes + "!"; !rest.empty();) {
        const std::size_t taken = platform::WriteSerialHandleNow(handle, rest);
        ASSERT_GT(taken, 0U);
        rest.erase(0, taken);
    }
    ::CloseHandle(file);

    std::ifstream in("device.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), GetParam().bytes + "!");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SerialWrite,
    ::testing::Values(WriteRow{"Overlapped", FILE_FLAG_OVERLAPPED, "R0000\r\n"},
                      WriteRow{"Synchronous", 0, "R0000\r\n"},
                      WriteRow{"OverlappedLarge", FILE_FLAG_OVERLAPPED, std::string(1 << 20, 'M')},
                      WriteRow{"Nothing", FILE_FLAG_OVERLAPPED, ""}),
    RowName());

// A device that takes nothing (flow control holding it back) never holds the caller.
TEST(SerialWrite, WhatNobodyTakesIsLeftAtOnce) {
    constexpr DWORD kPipeBuffer = 4096;
    const HANDLE server = ::CreateNamedPipeW(
        L"\\\\.\\pipe\\torvane-serial-write-test", PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_WAIT, 1, kPipeBuffer, kPipeBuffer, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const HANDLE client = ::CreateFileW(L"\\\\.\\pipe\\torvane-serial-write-test", GENERIC_WRITE, 0,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);

    const std::string text(16 * kPipeBuffer, 'x');
    const auto start = std::chrono::steady_clock::now();
    const std::size_t taken =
        platform::WriteSerialHandleNow(reinterpret_cast<std::intptr_t>(client), text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_LT(taken, text.size());

    ::CloseHandle(client);
    ::CloseHandle(server);
}

// A handle that is no communications device has no output queue to wait for.
TEST(SerialDrain, ReturnsAtOnceOnWhatIsNoDevice) {
    const HANDLE file = ::CreateFileW(L"device.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    platform::DrainSerialHandle(reinterpret_cast<std::intptr_t>(file), In(2s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ::CloseHandle(file);
}

} // namespace serial_handle_test
} // namespace torvane::testing
