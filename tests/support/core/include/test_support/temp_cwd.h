// Runs every test in a fresh temporary working directory, so files such as config.ini
// never leak from one test into another.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace torvane::testing {

class TempCwdListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;

private:
    std::filesystem::path original_;
    std::filesystem::path dir_;
};

// Registers TempCwdListener with GoogleTest's listeners.
void InstallTempCwd();

} // namespace torvane::testing
