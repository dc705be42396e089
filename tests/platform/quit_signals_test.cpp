// The quit-signal handlers: a signal raised in the process arrives as Received on the event
// loop, a second installation is refused, and the previous handlers come back afterwards.
#include "platform/quit_signals.h"

#include "test_support/event_wait.h"
#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace torvane::testing {
namespace quit_signals_test {

// Raises real signals in the test process and follows them through QuitSignals to its Received
// signal. Install returns an empty string on success and a message otherwise. Signal handlers
// belong to the whole process, so one QuitSignals must be destroyed before another can install;
// the tests rely on scope ends for that. Delivery needs the event loop, so they wait with
// WaitUntil after raising.
struct SignalRow {
    std::string name;
    int signalNumber;
};

class QuitSignalDelivery : public ::testing::TestWithParam<SignalRow> {};

TEST_P(QuitSignalDelivery, ArrivesOnTheEventLoop) {
    QuitSignals quitSignals;
    ASSERT_EQ(quitSignals.Install(), QString());
    std::vector<int> received;
    QObject::connect(&quitSignals, &QuitSignals::Received, &quitSignals,
                     [&](int signalNumber) { received.push_back(signalNumber); });

    // raise returns only after the handler has run, so an empty list on the next line proves that
    // the handler itself did not emit Received.
    ASSERT_EQ(std::raise(GetParam().signalNumber), 0);
    EXPECT_TRUE(received.empty()) << "delivered from inside the handler";
    ASSERT_TRUE(WaitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<int>{GetParam().signalNumber});
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalDelivery,
                         ::testing::Values(SignalRow{"SIGINT", SIGINT},
                                           SignalRow{"SIGTERM", SIGTERM},
                                           SignalRow{"SIGHUP", SIGHUP}),
                         RowName());

TEST(QuitSignals, OneInstallationAtATime) {
    QuitSignals first;
    ASSERT_EQ(first.Install(), QString());
    QuitSignals second;
    EXPECT_EQ(second.Install(), QStringLiteral("signal handlers are already installed"));
}

// The handlers in place before QuitSignals, and again once it has gone.
using HandlerPair = std::pair<void (*)(int), void (*)(int)>;

// A null new action makes sigaction only report the current one, so reading changes nothing.
// SIGHUP is not part of the comparison.
HandlerPair CurrentHandlers() {
    struct sigaction interrupt {};
    struct sigaction terminate {};
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGTERM, nullptr, &terminate);
    return {interrupt.sa_handler, terminate.sa_handler};
}

TEST(QuitSignals, PreviousHandlersComeBackAndItCanBeInstalledAgain) {
    const HandlerPair before = CurrentHandlers();
    {
        // The inner scope destroys this object before the handlers are compared again, as its
        // destructor is what restores them.
        QuitSignals quitSignals;
        ASSERT_EQ(quitSignals.Install(), QString());
        EXPECT_NE(CurrentHandlers(), before);
    }
    EXPECT_EQ(CurrentHandlers(), before);

    QuitSignals again;
    ASSERT_EQ(again.Install(), QString());
    int received = 0;
    QObject::connect(&again, &QuitSignals::Received, &again, [&](int) { ++received; });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(WaitUntil([&] { return received == 1; }));
}

} // namespace quit_signals_test
} // namespace torvane::testing
