#pragma once

// A scratch copy of the shipped level files, so that whatever a test makes
// the game write (saves, the editor's recovery files) never lands in the
// build's Resources.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "world/base/assets.hpp"

namespace cloudhop::testing_support {

class LevelSandbox {
public:
    LevelSandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cloudhop-level-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        for (const char* name : {"level.json", "entities.json", "settings.json"}) {
            std::error_code ec;
            std::filesystem::copy_file(resolveResourcePath(name), path_ / name, ec);
        }
    }
    ~LevelSandbox() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    LevelSandbox(const LevelSandbox&) = delete;
    LevelSandbox& operator=(const LevelSandbox&) = delete;

    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace cloudhop::testing_support
