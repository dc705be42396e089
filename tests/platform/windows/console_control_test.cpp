// The console control handler: Ctrl+C sets the event the event loop waits for, and once the
// handler is removed the one before it gets the events again. (Wine raises no Ctrl+Break, and a
// test cannot close its own console, so those events' numbers are not raised here.)
#include "platform/quit_requests.h"

#include "own_console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include <windows.h>

namespace torvane::testing {
namespace console_control_test {

constexpr DWORD kWaitMs = 2000;

std::atomic<int> earlierHandlerCalls{0};

// Stands for whatever handled the console's events before: counts Ctrl+C.
BOOL WINAPI EarlierHandler(DWORD controlEvent) {
    if (controlEvent != CTRL_C_EVENT)
        return FALSE;
    ++earlierHandlerCalls;
    return TRUE;
}

class ConsoleControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AttachOwnConsole());
        ASSERT_TRUE(::SetConsoleCtrlHandler(EarlierHandler, TRUE));
        earlierHandlerCalls = 0;
        ASSERT_EQ(platform::InstallQuitRequestHandlers(), std::nullopt);
        readiness_ = reinterpret_cast<HANDLE>(platform::QuitRequestReadiness());
    }
    void TearDown() override {
        platform::RemoveQuitRequestHandlers();
        ::SetConsoleCtrlHandler(EarlierHandler, FALSE);
    }

    HANDLE readiness_ = nullptr;
};

TEST_F(ConsoleControl, CtrlCSetsTheReadinessEvent) {
    EXPECT_EQ(::WaitForSingleObject(readiness_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(RaiseCtrlC());
    EXPECT_EQ(::WaitForSingleObject(readiness_, kWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(platform::TakeQuitRequest(), SIGINT);
    EXPECT_EQ(earlierHandlerCalls, 0) << "the request went on past the handler";
}

TEST_F(ConsoleControl, RemovalHandsTheEventsBack) {
    platform::RemoveQuitRequestHandlers();
    ASSERT_TRUE(RaiseCtrlC());
    for (DWORD waited = 0; earlierHandlerCalls == 0 && waited < kWaitMs; waited += 10)
        ::Sleep(10);
    EXPECT_EQ(earlierHandlerCalls, 1);
    EXPECT_EQ(::WaitForSingleObject(readiness_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(platform::TakeQuitRequest(), std::nullopt);
}

} // namespace console_control_test
} // namespace torvane::testing
