// Linked into every test binary: the user's data folder (preferences, saves
// of a read-only game) points into a fresh temporary folder for the whole
// run, so tests neither read nor change the real one, and start from no
// preferences at all. Set before main, so before SDL reads the environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class UserDataSandbox final : public testing::Environment {
public:
    UserDataSandbox() {
        // A copy of the test started by the test itself (a death test, a
        // run inside a bundle) shares its folder, which only its owner
        // removes: the copy may end without tearing down.
        if (const char* inherited = std::getenv(Marker)) {
            folder_ = inherited;
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "cloudhop-xdg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        owner_ = true;
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        ::setenv(Marker, folder_.c_str(), 1);
    }
    void SetUp() override { ASSERT_FALSE(folder_.empty()) << "no temporary user data folder"; }
    void TearDown() override {
        std::error_code ec;
        if (owner_) std::filesystem::remove_all(folder_, ec);
    }

private:
    static constexpr const char* Marker = "CLOUDHOP_TEST_USER_DATA";
    std::string folder_;
    bool owner_ = false;
};

[[maybe_unused]] testing::Environment* const sandbox = testing::AddGlobalTestEnvironment(new UserDataSandbox);

}  // namespace
