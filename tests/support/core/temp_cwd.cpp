#include "test_support/temp_cwd.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace torvane::testing {

void TempCwdListener::OnTestStart(const ::testing::TestInfo&) {
    original_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "torvane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary working directory";
        return;
    }
    dir_ = pattern;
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
