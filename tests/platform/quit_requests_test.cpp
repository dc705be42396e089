// The quit-request handlers without Qt: an interrupt (SIGINT, or Ctrl+C in the console) is
// recorded by the handler and taken once, and a second installation is refused. QuitSignals'
// tests (quit_signals_test.cpp) cover the delivery on Qt's event loop.
#include "platform/quit_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#ifdef _WIN32
#include "windows/own_console.h"
#endif

namespace torvane::testing {
namespace quit_requests_test {

using namespace std::chrono_literals;

// Raises an interrupt the way the system does when the operator presses Ctrl+C.
bool RaiseInterrupt() {
#ifdef _WIN32
    return RaiseCtrlC();
#else
    return std::raise(SIGINT) == 0;
#endif
}

// Windows calls console control handlers on a thread of its own, so a request may come a
// moment after it was raised.
std::optional<int> TakeWithin(std::chrono::milliseconds limit) {
    constexpr auto kPollInterval = 5ms;
    for (auto waited = 0ms; waited <= limit; waited += kPollInterval) {
        if (const std::optional<int> request = platform::TakeQuitRequest())
            return request;
        std::this_thread::sleep_for(kPollInterval);
    }
    return std::nullopt;
}

class QuitRequests : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(platform::InstallQuitRequestHandlers(), std::nullopt); }
    void TearDown() override { platform::RemoveQuitRequestHandlers(); }
};

TEST_F(QuitRequests, NothingWaitsBeforeARequest) {
    EXPECT_EQ(platform::TakeQuitRequest(), std::nullopt);
}

TEST_F(QuitRequests, AnInterruptIsTakenOnceWithItsSignalNumber) {
    ASSERT_TRUE(RaiseInterrupt());
    EXPECT_EQ(TakeWithin(2s), SIGINT);
    EXPECT_EQ(platform::TakeQuitRequest(), std::nullopt);
}

TEST_F(QuitRequests, OneInstallationAtATime) {
    const std::optional<std::string> second = platform::InstallQuitRequestHandlers();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->find("already installed"), std::string::npos) << *second;
}

TEST(QuitRequestHandlers, CanBeInstalledAgainAfterRemoval) {
    ASSERT_EQ(platform::InstallQuitRequestHandlers(), std::nullopt);
    platform::RemoveQuitRequestHandlers();
    ASSERT_EQ(platform::InstallQuitRequestHandlers(), std::nullopt);
    ASSERT_TRUE(RaiseInterrupt());
    EXPECT_EQ(TakeWithin(2s), SIGINT);
    platform::RemoveQuitRequestHandlers();
}

} // namespace quit_requests_test
} // namespace torvane::testing
