// Linked into every test binary: the user's data folder (preferences, saves
// of a read-only game) points into a fresh temporary folder for the whole
// run, so tests neither read nor change the real one, and start from no
// preferences at all. Set before main, so before SDL reads the environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class UserDataSandbox final : public testing::Environment {
public:
    UserDataSandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cloudhop-xdg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    void SetUp() override { ASSERT_FALSE(folder_.empty()) << "no temporary user data folder"; }
    void TearDown() override {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

private:
    std::string folder_;
};

[[maybe_unused]] testing::Environment* const sandbox = testing::AddGlobalTestEnvironment(new UserDataSandbox);

}  // namespace
