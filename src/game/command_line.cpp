/*
 * Turns the program's arguments into a CommandLine, checks which options may go together, and
 * carries out each command-line mode. ParseCommandLine only collects and validates; the Run
 * functions are called afterwards, and each reads just the fields of its own mode. FilesFor turns
 * --level into the level files every mode uses. StartLevel or StartExistingLevel builds the World
 * on which the replay, solve, check and softlock modes run without a window. Exit codes follow one
 * pattern: 2 when the work could not be done; 1 when solve, check or softlock search ran and found
 * an unwinnable level, a problem or a softlock; 0 otherwise. The windowed game passes on the frame
 * loop's own code.
 */
#include "game/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <tuple>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/level_json.hpp"
#include "world/level/level_index.hpp"
#include "world/search/level_check.hpp"
#include "world/search/replay.hpp"
#include "world/search/softlock_search.hpp"
#include "world/search/solver.hpp"
#include "game/platform/preferences.hpp"
#include "game/screens/screens.hpp"
#include "game/screens/thumbnail.hpp"
#include "world/base/user_data.hpp"
#include "world/level/level_index.hpp"
#include "world/share/export.hpp"

namespace cloudhop {
namespace {

// Every parse error ends with this text, so a wrong call always shows the usage.
constexpr const char* Usage =
    "usage: game [--level DIR] [--record FILE | --replay FILE | --solve [DIR] [--out FILE]]\n"
    "       game --check [DIR] [--json] [--players N] [--seed S]\n"
    "       game --softlock-search [--level DIR] [--steps N] [--seed S] [--out FILE]\n"
    "       game --export DIR --out FILE.cloudhop | --import FILE.cloudhop [--replace] | FILE.cloudhop";

// One line per option, for --help.
constexpr const char* Options =
    "  --level DIR        use the level.json, entities.json and settings.json in DIR\n"
    "  --record FILE      play in the window and write the keys held to FILE at the end\n"
    "  --replay FILE      run the keys of FILE without a window and print where the run ended\n"
    "  --solve [DIR]      look for a winning route without a window (exit 0 when winnable)\n"
    "  --out FILE         where --solve writes its route, --softlock-search its replay, --export the package\n"
    "  --check [DIR]      check the level without a window: route, reach, needs, difficulty, dead ends\n"
    "  --json             print --check's answer as one JSON object\n"
    "  --players N        how many runs --check plays with each kind of simulated player (100; 0: none)\n"
    "  --softlock-search  look for places the player cannot leave, without a window\n"
    "  --steps N          how many steps --softlock-search plays\n"
    "  --seed S           which random inputs --softlock-search, or --check's players, play\n"
    "  --export DIR       pack the level in DIR into the level package --out FILE.cloudhop\n"
    "  --import FILE      add the level package FILE (.cloudhop) to your own levels\n"
    "  --replace          let --import replace your level of the same package\n"
    "  --help             print this help and exit\n";

// A whole decimal number from `min` up, all of the text.
template <typename T>
Result<T> ParseNumber(const std::string& option, const std::string& text, T min) {
    // from_chars accepts no leading '+' or spaces, and no sign at all for unsigned types; overflow
    // fails too. The end test rejects trailing text. With min 0, "12" gives 12, while "12x", " 12"
    // and "-1" fail.
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < min) {
        return Fail(Errorf("%s: %q is not a whole number from %d up", option, text, min));
    }
    return value;
}

LevelFiles FilesFor(const CommandLine& command) {
    // Without --level the default LevelFiles are used unchanged.
    if (!command.level) return LevelFiles{};
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(*command.level, ec);
    // If the absolute path cannot be formed, the folder is used as typed.
    LevelFiles files = LevelFiles::In(ec ? *command.level : absolute.string());
    // A folder under levels/ shares the settings of the data folder it is in.
    if (!std::filesystem::exists(files.settings, ec)) {
        // Two levels up from the folder holding the level file: for data/levels/forest this is
        // data/settings.json. It replaces the folder's own settings only when that file is missing
        // and the shared one exists.
        const std::string shared = CleanPath(JoinPath({DirName(files.level), "..", "..", "settings.json"}));
        if (std::filesystem::exists(shared, ec)) files.settings = shared;
    }
    return files;
}

void Print(const std::string& text) {
    // Flushed at once, so results on standard output keep their order relative to messages on
    // standard error.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// The level the command names, started; on failure one line on standard
// error under `what`.
std::optional<World> StartLevel(const LevelFiles& files, const char* what) {
    auto level = LoadLevel(files.level, files.entities, files.settings);
    if (!level) {
        std::fprintf(stderr, "%s: %s\n", what, level.error().Message().c_str());
        return std::nullopt;
    }
    auto world = level->NewWorld();
    if (!world) {
        std::fprintf(stderr, "%s: %s\n", what, world.error().Message().c_str());
        return std::nullopt;
    }
    return std::move(*world);
}

// The same, where a level that is not there is an error, not an empty
// level that cannot be won.
std::optional<World> StartExistingLevel(const LevelFiles& files, const char* what) {
    // Each file is read once only to prove it can be read. The content is discarded, and
    // StartLevel loads the files itself.
    for (const std::string& file : {files.level, files.entities, files.settings}) {
        if (auto read = ReadWholeFile(resolveResourcePath(file)); !read) {
            std::fprintf(stderr, "%s: %s\n", what, read.error().Message().c_str());
            return std::nullopt;
        }
    }
    return StartLevel(files, what);
}

}  // namespace

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine command;
    // Arguments are taken left to right. An option that takes a value consumes the next argument
    // whatever it looks like, so "--out --json" sets out to "--json".
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--solve" || arg == "--check") {
            (arg == "--solve" ? command.solve : command.check) = true;
            // The level folder may follow directly.
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                // A folder given both here and by --level is refused in either order: this line
                // catches --level coming first, the test further down catches it coming second.
                if (command.level) return Fail(Errorf("the level folder is given twice\n%s", Usage));
                command.level = args[++i];
            }
            continue;
        }
        // slot names the field that receives the next argument; it stays null for flags and
        // unknown words.
        std::optional<std::string>* slot = nullptr;
        if (arg == "--record") slot = &command.record;
        if (arg == "--out") slot = &command.out;
        if (arg == "--replay") slot = &command.replay;
        if (arg == "--level") slot = &command.level;
        if (arg == "--steps") slot = &command.steps;
        if (arg == "--seed") slot = &command.seed;
        if (arg == "--players") slot = &command.players;
        if (arg == "--help" || arg == "-h") {
            command.help = true;
            continue;
        }
        if (arg == "--softlock-search") {
            command.softlockSearch = true;
            continue;
        }
        if (arg == "--json") {
            command.json = true;
            continue;
        }
        if (arg == "--replace") {
            command.replace = true;
            continue;
        }
        if (arg == "--export") slot = &command.exportDir;
        if (arg == "--import") slot = &command.import;
        // A package named alone, as a file manager starts the game.
        if (slot == nullptr && !arg.starts_with("--") && arg.ends_with(PackageExtension) && !command.open) {
            command.open = arg;
            continue;
        }
        if (slot == nullptr) return Fail(Errorf("unknown argument %q\n%s", arg, Usage));
        if (i + 1 >= args.size()) return Fail(Errorf("%s needs a value\n%s", arg, Usage));
        // Without --solve or --check, a repeated --level simply replaces the earlier value, as
        // every other repeated value option does.
        if (slot == &command.level && command.level && (command.solve || command.check)) {
            return Fail(Errorf("the level folder is given twice\n%s", Usage));
        }
        *slot = args[++i];
    }
    // Help is asked for before anything else is looked at.
    if (command.help) return command;
    // The checks below look only at which fields are set, so their order decides which message a
    // call with several conflicts gets.
    if (command.solve && (command.record || command.replay)) {
        return Fail(Errorf("--solve excludes --record and --replay\n%s", Usage));
    }
    if (command.solve && command.softlockSearch) {
        return Fail(Errorf("--solve and --softlock-search exclude each other\n%s", Usage));
    }
    if (command.check && (command.solve || command.softlockSearch || command.record || command.replay || command.out)) {
        return Fail(Errorf("--check goes alone, with a level folder and --json\n%s", Usage));
    }
    if (command.json && !command.check) return Fail(Errorf("--json goes with --check\n%s", Usage));
    // Any of the three package modes excludes the playing, solving and checking options, and each
    // of the other two package modes.
    const bool sharing = command.exportDir || command.import || command.open;
    if (sharing && (command.solve || command.softlockSearch || command.record || command.replay || command.level || command.check ||
                    (command.exportDir && command.import) || ((command.exportDir || command.import) && command.open))) {
        return Fail(Errorf("--export, --import and a package file each go alone\n%s", Usage));
    }
    if (command.exportDir && !command.out) return Fail(Errorf("--export needs --out FILE\n%s", Usage));
    if (command.replace && !command.import) return Fail(Errorf("--replace goes with --import\n%s", Usage));
    // --out without --solve, --softlock-search or --export is refused, including with --record or
    // --replay.
    if (command.out && !command.solve && !command.softlockSearch && !command.exportDir) {
        return Fail(Errorf("--out goes with --solve, --softlock-search or --export\n%s", Usage));
    }
    if (command.record && command.replay) return Fail(Errorf("--record and --replay exclude each other\n%s", Usage));
    if (command.softlockSearch && (command.record || command.replay)) {
        return Fail(Errorf("--softlock-search goes without --record and --replay\n%s", Usage));
    }
    if (command.players && !command.check) return Fail(Errorf("--players goes with --check\n%s", Usage));
    // --steps needs --softlock-search, while --seed is accepted with either --softlock-search or
    // --check.
    if ((command.steps && !command.softlockSearch) || (command.seed && !command.softlockSearch && !command.check)) {
        return Fail(Errorf("--steps and --seed go with --softlock-search (--seed with --check too)\n%s", Usage));
    }
    return command;
}

namespace {

// The files a replay is played on: those of --level DIR (with a warning
// when they are not the ones it was recorded on), else those of the level
// it names, which must be there and unchanged, else the first level.
std::optional<LevelFiles> ReplayFiles(const CommandLine& command, const Replay& replay) {
    // Only the fingerprint of the result is used here, so the empty path given for the name plays
    // no part.
    const auto fingerprintOf = [](const LevelFiles& files) {
        return ReplayLevelOf("", files.level, files.entities, files.settings);
    };
    // With --level, or with a replay that names no level, the files come from FilesFor; when
    // neither applies, those are the default level files.
    if (command.level || !replay.Level) {
        LevelFiles files = FilesFor(command);
        if (replay.Level) {
            auto now = fingerprintOf(files);
            // A mismatch only warns, and the replay still runs. A level whose fingerprint cannot
            // be computed is played without any warning.
            if (now && now->Fingerprint != replay.Level->Fingerprint) {
                std::fprintf(stderr,
                             "replay: warning: %s was recorded on %s (fingerprint %s); the level in %s differs "
                             "(fingerprint %s)\n",
                             command.replay->c_str(), replay.Level->Path.c_str(), replay.Level->Fingerprint.c_str(),
                             command.level->c_str(), now->Fingerprint.c_str());
            }
        }
        return files;
    }
    const ReplayLevel& named = *replay.Level;
    // The recorded path must still map to a folder of the game's data. Only the level and entities
    // files are taken from it; settings keep their default value.
    const auto folder = LevelFolderOfKey(named.Path);
    if (!folder) {
        std::fprintf(stderr, "replay: %s names the level %s, which is no level of the game's data folder\n",
                     command.replay->c_str(), named.Path.c_str());
        return std::nullopt;
    }
    LevelFiles files;
    std::tie(files.level, files.entities) = LevelFilesOfFolder(*folder);
    auto now = fingerprintOf(files);
    if (!now) {
        std::fprintf(stderr, "replay: %s was recorded on %s, which cannot be read: %s\n", command.replay->c_str(),
                     named.Path.c_str(), now.error().Message().c_str());
        return std::nullopt;
    }
    // Unlike the --level case, a changed level here refuses the replay, and the message names
    // --level as the way to play it anyway.
    if (now->Fingerprint != named.Fingerprint) {
        std::fprintf(stderr,
                     "replay: %s was recorded on another version of %s (fingerprint %s, now %s); "
                     "--level DIR plays it on the files in DIR\n",
                     command.replay->c_str(), named.Path.c_str(), named.Fingerprint.c_str(),
                     now->Fingerprint.c_str());
        return std::nullopt;
    }
    return files;
}

}  // namespace

std::string HelpText() { return Sprintf("%s\n\n%s", Usage, Options); }

// Exits 0 whenever the replay ran, whatever its outcome, and 2 when the replay, its level or the
// world cannot be had.
int RunReplayCommand(const CommandLine& command) {
    auto replay = LoadReplay(*command.replay);
    if (!replay) {
        std::fprintf(stderr, "replay: %s\n", replay.error().Message().c_str());
        return 2;
    }
    const auto files = ReplayFiles(command, *replay);
    if (!files) return 2;
    auto world = StartLevel(*files, "replay");
    if (!world) return 2;
    Print(DescribeOutcome("replay", RunReplay(std::move(*world), *replay)));
    return 0;
}

int RunSolveCommand(const CommandLine& command) {
    auto world = StartExistingLevel(FilesFor(command), "solve");
    if (!world) return 2;
    const SolveResult result = Solve(*world);
    Print(DescribeSolve(result));
    // An unwinnable level returns 1 before --out is looked at, so no route file is written then.
    if (result.outcome != SolveResult::Outcome::Winnable) return 1;
    if (command.out) {
        if (auto saved = SaveReplay(*command.out, result.route); !saved) {
            std::fprintf(stderr, "solve: %s\n", saved.error().Message().c_str());
            return 2;
        }
    }
    return 0;
}

int RunCheckCommand(const CommandLine& command) {
    CheckOptions options;
    options.players = DefaultPlayerRuns;
    if (command.players) {
        auto players = ParseNumber<int>("--players", *command.players, 0);
        if (!players) {
            std::fprintf(stderr, "check: %s\n", players.error().Message().c_str());
            return 2;
        }
        // Counts above MaxPlayerRuns are cut down rather than refused; 0 is kept and, as the help
        // says, means no simulated players.
        options.players = std::min(*players, MaxPlayerRuns);
    }
    if (command.seed) {
        auto seed = ParseNumber<std::uint64_t>("--seed", *command.seed, 0);
        if (!seed) {
            std::fprintf(stderr, "check: %s\n", seed.error().Message().c_str());
            return 2;
        }
        options.seed = *seed;
    }
    auto world = StartExistingLevel(FilesFor(command), "check");
    if (!world) return 2;
    const LevelCheck check = CheckLevel(*world, options);
    Print(command.json ? CheckJson(check) : DescribeCheck(check));
    // Any problem the check reports makes the exit code 1, for text and JSON output alike.
    return check.Problems() == 0 ? 0 : 1;
}

int RunSoftlockSearchCommand(const CommandLine& command) {
    SoftlockSearchOptions options;
    if (command.steps) {
        // A step count of 0 is refused, because the minimum here is 1.
        auto steps = ParseNumber<std::int64_t>("--steps", *command.steps, 1);
        if (!steps) {
            std::fprintf(stderr, "softlock: %s\n", steps.error().Message().c_str());
            return 2;
        }
        options.steps = *steps;
    }
    if (command.seed) {
        auto seed = ParseNumber<std::uint64_t>("--seed", *command.seed, 0);
        if (!seed) {
            std::fprintf(stderr, "softlock: %s\n", seed.error().Message().c_str());
            return 2;
        }
        options.seed = *seed;
    }
    // Unlike --solve and --check, the softlock search uses StartLevel, so it does not first
    // require the three files to be readable.
    auto world = StartLevel(FilesFor(command), "softlock");
    if (!world) return 2;
    const SoftlockSearchResult result = SearchSoftlocks(*world, options);
    Print(Sprintf("softlock: searched %d places, as far as x %d\n", result.places,
                  static_cast<std::int64_t>(result.farthestX)));
    if (!result.found) {
        Print(Sprintf("softlock: none in %d steps\n", result.stepsPlayed));
        return 0;
    }
    const Softlock& found = *result.found;
    // Without --out, the replay file is named after the seed in use, which is the default seed
    // when --seed was not given.
    const std::string out = command.out ? *command.out : Sprintf("softlock-%d.replay", options.seed);
    if (auto saved = SaveReplay(out, found.inputs); !saved) {
        std::fprintf(stderr, "softlock: %s\n", saved.error().Message().c_str());
        return 2;
    }
    // A coordinate that FormatFloat32 cannot format is printed as NaN.
    const auto x = leveljson::FormatFloat32(found.x, "x");
    const auto y = leveljson::FormatFloat32(found.y, "y");
    Print(Sprintf("softlock: %s(%s, %s) after step %d; replay written to %s\n",
                  found.misplaced ? "standing sunk or floating at " : "at ", x ? *x : std::string("NaN"),
                  y ? *y : std::string("NaN"), found.inputs.Inputs.size(), out));
    // A found softlock is reported through exit code 1, after its replay has been written.
    return 1;
}

namespace {

// A level folder's title: its package's, its index entry's, the data
// folder's first title, or its folder name.
std::string TitleOf(const std::string& folder) {
    // Titles are tried in order: the folder's own meta.json, then the entry for this folder name
    // in the parent's index.json, then the first title in the folder's levels/index.json, and
    // finally the folder name. A file that is missing or does not parse just moves on to the next
    // source.
    if (auto meta = ReadWholeFile(JoinPath({folder, "meta.json"})); meta) {
        if (auto parsed = ParsePackageMeta(*meta); parsed) return parsed->title;
    }
    const std::string name = std::filesystem::path(folder).filename().string();
    if (auto index = ReadWholeFile(JoinPath({folder, "..", "index.json"}), MostIndexBytes); index) {
        if (auto parsed = ParseLevelIndex(*index); parsed) {
            for (const auto& entry : parsed->levels) {
                // An entry with an empty title does not count, so the search continues past it.
                if (entry.folder == name && !entry.title.empty()) return entry.title;
            }
        }
    }
    if (auto index = ReadWholeFile(JoinPath({folder, "levels", "index.json"}), MostIndexBytes); index) {
        if (auto parsed = ParseLevelIndex(*index); parsed && parsed->firstTitle) return *parsed->firstTitle;
    }
    // An empty folder name falls back to the word Level.
    return name.empty() ? std::string("Level") : name;
}

}  // namespace

int RunExportCommand(const CommandLine& command) {
    // --export DIR goes through FilesFor as if it were --level DIR, so the shared-settings rule
    // applies to exports too.
    CommandLine asLevel = command;
    asLevel.level = command.exportDir;
    const LevelFiles files = FilesFor(asLevel);
    auto user = UserDataFolder();
    if (!user) {
        std::fprintf(stderr, "export: %s\n", user.error().Message().c_str());
        return 2;
    }
    auto maker = ThumbnailMaker::New();
    if (!maker) {
        std::fprintf(stderr, "export: %s\n", maker.error().Message().c_str());
        return 2;
    }
    // The thumbnail is drawn from the same three files before the package is written, and any
    // failure here stops the export.
    auto thumbnail = (*maker)->DrawPNG(files.level, files.entities, files.settings);
    if (!thumbnail) {
        std::fprintf(stderr, "export: %s\n", thumbnail.error().Message().c_str());
        return 2;
    }
    ExportRequest request;
    request.levelFile = files.level;
    request.entitiesFile = files.entities;
    request.settingsFile = files.settings;
    request.title = TitleOf(DirName(files.level));
    request.author = LoadPreferences().Author;
    request.thumbnail = std::move(*thumbnail);
    request.userFolder = *user;
    // A level of the player's own (or one imported) keeps its id beside it.
    std::error_code ec;
    // meta.json is passed on only when it exists; otherwise metaFile keeps its default.
    if (std::filesystem::exists(JoinPath({DirName(files.level), "meta.json"}), ec)) {
        request.metaFile = JoinPath({DirName(files.level), "meta.json"});
    }
    request.out = *command.out;
    auto exported = ExportLevel(request);
    if (!exported) {
        std::fprintf(stderr, "export: %s\n", exported.error().Message().c_str());
        return 2;
    }
    Print(Sprintf("export: wrote %s\n", request.out));
    // A level that was exported but not validated still exits 0; the reason is printed after the
    // path.
    if (!exported->validated()) Print(Sprintf("export: %s\n", exported->notValidated));
    return 0;
}

int RunImportCommand(const CommandLine& command) {
    auto files = ReadPackage(*command.import);
    // A read failure is wrapped in the same Result type as the check, so both failures share one
    // error path.
    auto checked = files ? CheckPackage(std::move(*files), *command.import)
                         : Result<CheckedPackage>(Fail(files.error()));
    if (!checked) {
        std::fprintf(stderr, "import: %s\n", checked.error().Message().c_str());
        return 2;
    }
    // Why the run did not validate, before what became of the package.
    if (checked->runRefused()) Print(Sprintf("import: %s\n", checked->notValidated));
    auto user = UserDataFolder();
    if (!user) {
        std::fprintf(stderr, "import: %s\n", user.error().Message().c_str());
        return 2;
    }
    auto installed = InstallPackage(*checked, *user, command.replace);
    if (!installed) {
        // The --replace hint is added only when it could help: the flag was not given and a
        // package with this id is already installed.
        const bool offerReplace = !command.replace && FindPackageFolder(*user, checked->meta.id).has_value();
        std::fprintf(stderr, "import: %s%s\n", installed.error().Message().c_str(),
                     offerReplace ? "; --replace replaces it" : "");
        return 2;
    }
    std::string line = Sprintf("import: added %q as levels/%s", checked->meta.title, installed->folder);
    if (!checked->validated()) line += "; " + std::string(NotValidatedByAuthor);
    Print(line + "\n");
    return 0;
}

int RunGameCommand(const CommandLine& command) {
    // A whole session's recording is not to be lost at the end.
    if (command.record) {
        // The file is checked before the session starts, so an unwritable path is reported before
        // anything is played.
        if (auto writable = CheckWritable(*command.record); !writable) {
            std::fprintf(stderr, "record: %s; the recording could not be saved, choose another file\n",
                         writable.error().Message().c_str());
            return 2;
        }
    }
    // What imports and duplicates killed halfway left is tidied at once.
    if (auto user = UserDataFolder(); user) ClearDeadStaging(*user);
    Screens screens(SystemInput(), FilesFor(command));
    if (command.open) screens.OpenOnStart(*command.open);
    Recording recording;
    // The recording is filled while the frame loop runs and is read only after the loop has
    // returned.
    if (command.record) screens.Record(&recording);
    const int code = RunFrameLoop(screens);
    if (!command.record) return code;
    if (auto saved = SaveReplay(*command.record, recording.inputs); !saved) {
        std::fprintf(stderr, "record: %s\n", saved.error().Message().c_str());
        // A failed save turns an otherwise successful session into exit code 1, while a nonzero
        // code from the loop is kept.
        return code != 0 ? code : 1;
    }
    ReplayOutcome outcome;
    // The outcome is built from the recording alone (its step count and the player's last
    // position) without running the replay.
    outcome.steps = static_cast<std::int64_t>(recording.inputs.Inputs.size());
    outcome.playerX = recording.playerX;
    outcome.playerY = recording.playerY;
    // The record line says where the run stood; whether it won is the replay's to say.
    Print(DescribeOutcome("record", outcome));
    return code;
}

}  // namespace cloudhop
