// The serial link's writes on Windows handles: a file stands in for the device, opened for
// overlapped I/O as QSerialPort opens a port, and a pipe nobody reads for a device that takes
// nothing.
#include "platform/serial_handle.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <array>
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

// Runs the completion routines of the writes handed over (Qt's event loop does this between
// events).
void RunCompletions() {
    ::SleepEx(0, TRUE);
}

TEST_P(SerialWrite, ReachesTheHandleInFull) {
    const HANDLE file =
        ::CreateFileW(L"device.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | GetParam().flags, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Nothing is taken while a write is in flight; the next call after its completion takes
    // the rest.
    const auto handle = reinterpret_cast<std::intptr_t>(file);
    std::string rest = GetParam().bytes + "!";
    for (int call = 0; call < 1000 && !rest.empty(); ++call) {
        rest.erase(0, platform::WriteSerialHandleNow(handle, rest));
        RunCompletions();
    }
    EXPECT_EQ(rest, "");
    ::CloseHandle(file);

    std::ifstream in("device.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), GetParam().bytes + "!");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SerialWrite,
    ::testing::Values(WriteRow{"Overlapped", FILE_FLAG_OVERLAPPED, "R0000\r\n"},
                      WriteRow{"OverlappedLarge", FILE_FLAG_OVERLAPPED, std::string(1 << 20, 'M')},
                      WriteRow{"Nothing", FILE_FLAG_OVERLAPPED, ""}),
    RowName());

// A pipe that nobody reads yet stands for a device whose driver pends the write (as USB serial
// adapters do nearly always).
class PendedWrite : public ::testing::Test {
protected:
    static constexpr DWORD kPipeBuffer = 4096;

    void SetUp() override {
        server_ =
            ::CreateNamedPipeW(kName, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                               PIPE_TYPE_BYTE | PIPE_WAIT, 1, kPipeBuffer, kPipeBuffer, 0, nullptr);
        ASSERT_NE(server_, INVALID_HANDLE_VALUE);
        client_ = ::CreateFileW(kName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(client_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        ::CloseHandle(client_);
        ::CloseHandle(server_);
        RunCompletions();
    }

    std::intptr_t Client() const { return reinterpret_cast<std::intptr_t>(client_); }

    // What the device's far end reads, until `size` bytes or nothing more comes for a second.
    std::string Read(std::size_t size) {
        std::string received;
        const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        for (int read = 0; read < 1000 && received.size() < size; ++read) {
            std::array<char, kPipeBuffer> chunk{};
            OVERLAPPED request{};
            request.hEvent = done;
            DWORD got = 0;
            if (!::ReadFile(server_, chunk.data(), kPipeBuffer, &got, &request)) {
                if (::GetLastError() != ERROR_IO_PENDING ||
                    ::WaitForSingleObject(done, 1000) != WAIT_OBJECT_0) {
                    ::CancelIoEx(server_, &request);
                    ::GetOverlappedResult(server_, &request, &got, TRUE);
                    received.append(chunk.data(), got);
                    break;
                }
                ::GetOverlappedResult(server_, &request, &got, TRUE);
            }
            received.append(chunk.data(), got);
        }
        ::CloseHandle(done);
        return received;
    }

private:
    static constexpr const wchar_t* kName = L"\\\\.\\pipe\\torvane-serial-write-test";
    HANDLE server_ = INVALID_HANDLE_VALUE;
    HANDLE client_ = INVALID_HANDLE_VALUE;
};

// Cancelling a pended write at once (as a deadline of "now" did) handed nearly every send of a
// USB adapter to the slower queue; the driver keeps the bytes instead, and sends them in order.
TEST_F(PendedWrite, IsTakenWholeAtOnceAndArrivesInFull) {
    std::string text(16 * kPipeBuffer, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('A' + i % 26);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::WriteSerialHandleNow(Client(), text), text.size());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    const std::string received = Read(text.size());
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text) << "the bytes arrived changed or out of order";
}

// While a write pends nothing more is taken, so what the caller queues stays bounded and in
// order; once it is done, the next is taken.
TEST_F(PendedWrite, TakesNothingMoreUntilItIsDone) {
    const std::string text(16 * kPipeBuffer, 'x');
    ASSERT_EQ(platform::WriteSerialHandleNow(Client(), text), text.size());
    const auto start = std::chrono::steady_clock::now();
    const std::string stop = "R0000\r\n";
    EXPECT_EQ(platform::WriteSerialHandleNow(Client(), stop), 0U);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    EXPECT_EQ(Read(text.size()).size(), text.size());
    std::size_t taken = 0;
    for (int wait = 0; wait < 100 && taken == 0; ++wait) {
        ::SleepEx(10, TRUE);
        taken = platform::WriteSerialHandleNow(Client(), stop);
    }
    EXPECT_EQ(taken, stop.size());
    EXPECT_EQ(Read(stop.size()), stop);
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
