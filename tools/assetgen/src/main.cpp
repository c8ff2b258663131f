/*
 * Command-line entry point that picks one of five jobs from the arguments: writing every generated
 * asset into a directory, checking a directory against a fresh generation, writing icon files,
 * building level data from a text layout, or rendering level previews. Each job returns the
 * process exit status. A command line that matches no job prints the usage text and exits with 2.
 * Any std::exception that escapes a job is printed, and the process exits with 1.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "files.hpp"
#include "generate.hpp"
#include "level.hpp"
#include "preview.hpp"

namespace fs = std::filesystem;
using namespace cloudhop::assetgen;

namespace {

// main returns this value as the exit status for any command line it does not recognise.
int usage() {
    std::fprintf(stderr,
                 "usage: cloudhop-assetgen <output-assets-dir>\n"
                 "       cloudhop-assetgen --verify <assets-dir>\n"
                 "       cloudhop-assetgen --icons <app-id> <icon-theme-dir>\n"
                 "       cloudhop-assetgen --preview-level <assets-dir> <data-dir> <out-prefix>\n"
                 "       cloudhop-assetgen --build-level <layout.txt> <data-dir>\n");
    return 2;
}

// write_if_changed's result picks which counter goes up, so rerunning on an unchanged tree reports
// 0 written. This always returns 0 because it does not check the result of any write.
int write_all(const FileList& files, const fs::path& out) {
    int written = 0, kept = 0;
    for (const auto& [rel, bytes] : files) (write_if_changed(out / rel, bytes) ? written : kept)++;
    std::printf("cloudhop-assetgen: %d files written, %d unchanged in %s\n", written, kept, out.string().c_str());
    return 0;
}

// Regenerates in memory and compares with what is on disk.
int verify(const fs::path& dir) {
    int bad = 0;
    for (const auto& [rel, bytes] : generate_files()) {
        const auto old = read_file(dir / rel);
        // A file that cannot be read counts as differing, so a missing file fails the check just
        // as changed bytes do. The exit status is 1 when one or more files differ.
        if (!old || *old != bytes) {
            std::fprintf(stderr, "differs: %s\n", rel.c_str());
            ++bad;
        }
    }
    if (bad == 0) std::printf("cloudhop-assetgen: output is identical to %s\n", dir.string().c_str());
    return bad == 0 ? 0 : 1;
}

int build_level(const fs::path& layout_path, const fs::path& data_dir) {
    const auto layout = read_file(layout_path);
    if (!layout) {
        std::fprintf(stderr, "cannot read %s\n", layout_path.string().c_str());
        return 1;
    }
    std::string error;
    // The layout bytes are copied into a string for the parser. When the parser returns no level,
    // error holds the message to print.
    const auto level = level_from_layout(std::string(layout->begin(), layout->end()), &error);
    if (!level) {
        std::fprintf(stderr, "%s: %s\n", layout_path.string().c_str(), error.c_str());
        return 1;
    }
    auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // All three data files are rewritten from one parse. settings.json does not come from the
    // layout but from default_settings.
    write_if_changed(data_dir / "level.json", bytes(level_json(level->tiles)));
    write_if_changed(data_dir / "entities.json", bytes(entities_json(level->entities)));
    write_if_changed(data_dir / "settings.json", bytes(settings_json(default_settings())));
    std::printf("cloudhop-assetgen: %zu tiles, %zu entities\n", level->tiles.size(), level->entities.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // argv[1] is read only when it exists, so a bare invocation gets an empty mode and falls
        // through to usage.
        const std::string_view mode = argc > 1 ? argv[1] : "";
        if (mode == "--verify" && argc == 3) return verify(argv[2]);
        if (mode == "--icons" && argc == 4) return write_all(icon_files(argv[2]), argv[3]);
        if (mode == "--build-level" && argc == 4) return build_level(argv[2], argv[3]);
        if (mode == "--preview-level" && argc == 5) {
            std::string error;
            if (preview_level(argv[2], argv[3], argv[4], &error)) return 0;
            std::fprintf(stderr, "preview: %s\n", error.c_str());
            return 1;
        }
        // A single argument that does not start with -- is taken as the output directory. A known
        // flag with the wrong number of arguments skips every branch and falls through to usage.
        if (argc == 2 && !mode.starts_with("--")) return write_all(generate_files(), argv[1]);
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cloudhop-assetgen: %s\n", e.what());
        return 1;
    }
}
