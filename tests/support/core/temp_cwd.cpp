#include "test_support/temp_cwd.h"

#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace torvane::testing {
namespace {

// A new directory of a random name under the system's temporary folder; create_directory
// refuses one that exists, so tests running side by side never share one. As mkdtemp() does,
// on every system.
std::optional<std::filesystem::path> MakeTempDirectory() {
    constexpr int kAttempts = 100;
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    for (int attempt = 0; !error && attempt < kAttempts; ++attempt) {
        const std::filesystem::path dir = parent / ("torvane-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(dir, error))
            return dir;
    }
    return std::nullopt;
}

} // namespace

void TempCwdListener::OnTestStart(const ::testing::TestInfo&) {
    original_ = std::filesystem::current_path();
    const std::optional<std::filesystem::path> dir = MakeTempDirectory();
    if (!dir) {
        ADD_FAILURE() << "cannot create a temporary working directory";
        return;
    }
    dir_ = *dir;
    std::filesystem::current_path(dir_);
}

void TempCwdListener::OnTestEnd(const ::testing::TestInfo&) {
    if (dir_.empty())
        return;
    std::filesystem::current_path(original_);
    std::error_code ignored;
    // Tests may leave read-only entries behind; make them removable first.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
}

void InstallTempCwd() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempCwdListener);
}

} // namespace torvane::testing
