/*
 * Reads and writes the replay text format, loads a level's files and sheets into a LoadedLevel,
 * and plays a replay's inputs on a world. EncodeReplay writes only the steps where the held keys
 * change, and ParseReplay rebuilds one input per step by carrying the last mask forward, so a
 * replay survives being written and read back. LoadLevel and LoadLevelFromBytes fill the maps and
 * settings first, then WithArt attaches the sheets; NewWorld needs all of these set. RunReplay
 * steps a copied world until the inputs end or the victory completes.
 */
#include "world/search/replay.hpp"

#include <algorithm>
#include <charconv>

#include "world/art/sheet_cache.hpp"
#include "world/base/assets.hpp"
#include "world/base/commons.hpp"
#include "world/base/files.hpp"
#include "world/base/level_json.hpp"
#include "world/base/user_data.hpp"
#include "world/level/fingerprint.hpp"

namespace cloudhop {
namespace {

// The first word of the header line; ParseReplay compares it exactly, case included.
constexpr std::string_view Magic = "cloudhop-replay";
// A run longer than a day of play is not a replay but a broken file.
constexpr std::int64_t MaxSteps = std::int64_t{24} * 3600 * StepsPerSecond;

// Splits on spaces, tabs and carriage returns, so a file saved with CRLF endings parses like one
// with LF. The views point into `line`, which ParseReplay relies on to work out a word's column.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// True only when the whole word is a base-10 integer that fits in 64 bits. "12x" fails on the
// leftover character and "+3" fails because from_chars takes no plus sign; "-3" passes and is left
// to the callers' range checks.
bool Number(std::string_view word, std::int64_t& out) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc{} && end == word.data() + word.size();
}

// Exactly sixteen lowercase hex digits; uppercase letters are refused.
bool IsFingerprint(std::string_view word) {
    return word.size() == 16 &&
           std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A level's path is a name inside the data folder: never absolute, never
// climbing out of it.
bool IsDataName(std::string_view path) {
    // Each slash-separated part must be non-empty and neither "." nor "..". So
    // "levels/a/level.json" passes, while "levels//x", "a/" and "../x" fail. The loop runs while
    // start is at most the size, so the empty part after a trailing slash is checked too.
    if (path.empty() || path.starts_with('/') || path.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// The rest of the line after `skip` words, without the blanks around it.
std::string_view RestAfterWords(std::string_view line, size_t skip) {
    // Skips `skip` words split the same way as Words, so a path containing spaces survives: after
    // two words, "level F levels/a b/level.json" gives "levels/a b/level.json".
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t i = 0;
    for (size_t word = 0; word < skip; ++word) {
        while (i < line.size() && blank(line[i])) ++i;
        while (i < line.size() && !blank(line[i])) ++i;
    }
    while (i < line.size() && blank(line[i])) ++i;
    size_t end = line.size();
    while (end > i && blank(line[end - 1])) --end;
    return line.substr(i, end - i);
}

}  // namespace

std::string EncodeReplay(const Replay& replay) {
    // A replay with a level line is written as the current version; one without is written as the
    // oldest, which has no level line.
    std::string out = Sprintf("%s %d\n", std::string(Magic), replay.Level ? Replay::Version : Replay::OldestVersion);
    if (replay.Level) out += Sprintf("level %s %s\n", replay.Level->Fingerprint, replay.Level->Path);
    out += Sprintf("steps %d\n", static_cast<std::int64_t>(replay.Inputs.size()));
    // Starts with no keys held, matching the parser's state before its first change line, so
    // leading steps with nothing held write no line. Inputs [0, 0, 2, 2, 0] give the lines "2 2"
    // and "4 0".
    PlayerInput held;
    for (size_t i = 0; i < replay.Inputs.size(); ++i) {
        if (replay.Inputs[i] == held) continue;
        held = replay.Inputs[i];
        out += Sprintf("%d %d\n", static_cast<std::int64_t>(i), static_cast<int>(held.Bits));
    }
    return out;
}

Result<Replay> ParseReplay(std::string_view text, const std::string& name) {
    // One position, line:column from 1, at the line's first word.
    std::int64_t column = 1;
    // Captures `column` by reference, so each error carries the column of the current line's first
    // word. The two errors after the loop name no line.
    const auto fail = [&](std::int64_t line, const std::string& what) {
        return Fail(Errorf("%s:%d:%d: %s", name, line, column, what));
    };
    // Editors on some systems start a text file with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Replay replay;
    std::int64_t lineNumber = 0;
    std::int64_t steps = -1;
    std::int64_t version = 0;
    bool header = false;
    std::int64_t next = 0;  // the first step not yet given
    PlayerInput held;
    // Each pass cuts one line off `text`; a last line without a newline is still read.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        const auto words = Words(line);
        if (words.empty() || words[0].starts_with('#')) continue;
        // Column from 1, counted as the offset of the first word's view within the line.
        column = words[0].data() - line.data() + 1;
        if (!header) {
            if (words.size() != 2 || words[0] != Magic || !Number(words[1], version)) {
                return fail(lineNumber, "not a replay file (it must start with \"cloudhop-replay 1\")");
            }
            if (version < Replay::OldestVersion || version > Replay::Version) {
                return fail(lineNumber, Sprintf("unsupported replay version %d", version));
            }
            header = true;
            continue;
        }
        // A level line is only accepted before the steps line. After it, a "level" line falls
        // through to the step parser and fails there.
        if (steps < 0 && words[0] == "level") {
            if (version < 2) return fail(lineNumber, "a level line needs \"cloudhop-replay 2\"");
            if (replay.Level) return fail(lineNumber, "a second level line");
            const std::string_view path = RestAfterWords(line, 2);
            if (words.size() < 3 || !IsFingerprint(words[1]) || !IsDataName(path)) {
                return fail(lineNumber,
                            "expected \"level FINGERPRINT PATH\" with 16 hex digits and a path inside the data folder");
            }
            replay.Level = ReplayLevel{std::string(path), std::string(words[1])};
            continue;
        }
        if (steps < 0) {
            if (words.size() != 2 || words[0] != "steps" || !Number(words[1], steps) || steps < 0 ||
                steps > MaxSteps) {
                return fail(lineNumber, "expected \"steps N\" with N from 0 to 5184000");
            }
            replay.Inputs.reserve(static_cast<size_t>(steps));
            continue;
        }
        std::int64_t step = 0;
        std::int64_t mask = 0;
        if (words.size() != 2 || !Number(words[0], step) || !Number(words[1], mask)) {
            return fail(lineNumber, "expected \"STEP MASK\"");
        }
        // Steps must strictly increase and stay below N, so a repeated step is refused as out of
        // order.
        if (step < next || step >= steps) {
            return fail(lineNumber, Sprintf("step %d out of order or beyond the %d steps", step, steps));
        }
        if (mask < 0 || (mask & ~std::int64_t{PlayerInput::Recorded}) != 0) {
            return fail(lineNumber, Sprintf("mask %d is not 0 to 31", mask));
        }
        // Fills the gap up to `step` with the mask held until now, then appends the new one.
        // Tracing "steps 5", "2 2", "4 0": the first change gives [0, 0, 2], the second gives [0,
        // 0, 2, 2, 0], and the final resize leaves the five entries as they are.
        replay.Inputs.resize(static_cast<size_t>(step), held);
        held = PlayerInput{static_cast<std::uint8_t>(mask)};
        next = step + 1;
        replay.Inputs.push_back(held);
    }
    // A file of only blank lines and comments never sets `header`.
    if (!header) return Fail(Errorf("%s: empty replay file", name));
    if (steps < 0) return Fail(Errorf("%s: no \"steps\" line", name));
    // The last mask stays held to the end: with "steps 5" and only the line "0 1", all five steps
    // are 1.
    replay.Inputs.resize(static_cast<size_t>(steps), held);
    return replay;
}

Result<Replay> LoadReplay(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return Fail(Errorf("%s: %w", path, bytes.error()));
    return ParseReplay(*bytes, path);
}

Result<> SaveReplay(const std::string& path, const Replay& replay) {
    if (auto written = WriteFileSafely(path, EncodeReplay(replay)); !written) {
        return Fail(Errorf("%s: %w", path, written.error()));
    }
    return {};
}

Result<ReplayLevel> ReplayLevelOf(const std::string& path, const std::string& levelFile,
                                  const std::string& entitiesFile, const std::string& settingsFile) {
    // The fingerprint is taken from the files the data folder rule resolves, while `path` is
    // stored as given, so the line names the level as the progress file does.
    auto fingerprint = LevelFingerprint(ResolveDataReadPath(levelFile), ResolveDataReadPath(entitiesFile),
                                        ResolveDataReadPath(settingsFile));
    if (!fingerprint) return Fail(fingerprint.error());
    return ReplayLevel{path, *fingerprint};
}

Result<World> LoadedLevel::NewWorld() const {
    // Dereferences tiles and enemyArt, so it needs a level filled by LoadLevel or
    // LoadLevelFromBytes.
    return World::New(*tiles, entities->Entities, art, *enemyArt);
}

namespace {

// The sheets the world needs, for a level whose maps are read.
Result<LoadedLevel> WithArt(LoadedLevel level, const std::string& assetsFolder, SheetCache* sheets = nullptr) {
    const auto sheet = [&](const char* name) { return JoinPath({assetsFolder, name}); };
    // A cache spares a caller that loads many levels the sheets' decoding.
    const auto load = [&](const std::string& path) {
        return sheets != nullptr ? sheets->Load(path) : LoadSpritesheet(path);
    };
    // The settings must already be loaded here: they are dereferenced and handed to the tile map
    // before any sheet is read.
    level.tiles->SetSettings(*level.settings);
    auto tiles = load(sheet("spritesheet-tiles-default.xml"));
    if (!tiles) return Fail(Errorf("load tile spritesheet: %w", tiles.error()));
    level.tiles->SetPhysicsSheet(*tiles);
    auto characters = load(sheet("spritesheet-characters-default.xml"));
    if (!characters) return Fail(Errorf("load player: player: load spritesheet: %w", characters.error()));
    auto player = LoadPlayerArt(**characters);
    if (!player) return Fail(Errorf("load player: %w", player.error()));
    level.art.player = *player;
    auto enemies = load(sheet("spritesheet-enemies-default.xml"));
    if (!enemies) return Fail(Errorf("frog: load spritesheet: %w", enemies.error()));
    level.enemyArt = std::make_shared<enemies::EnemyArtCache>(*enemies);
    level.enemySheet = *enemies;
    return level;
}

}  // namespace

Result<LoadedLevel> LoadLevel(const std::string& levelFile, const std::string& entitiesFile,
                              const std::string& settingsFile, const std::string& assetsFolder) {
    LoadedLevel level;
    // Each file is read in turn and the first failure returns its error; the sheets are loaded
    // only after all three files succeed.
    level.tiles = std::make_unique<TileMap>(levelFile);
    if (auto loaded = level.tiles->Load(); !loaded) return Fail(loaded.error());
    auto settings = LoadSettings(settingsFile);
    if (!settings) return Fail(settings.error());
    level.settings = *settings;
    level.entities = std::make_unique<EntityMap>(entitiesFile);
    if (auto loaded = level.entities->Load(); !loaded) return Fail(loaded.error());
    return WithArt(std::move(level), assetsFolder);
}

Result<LoadedLevel> LoadLevelFromBytes(std::string_view levelJson, std::string_view entitiesJson,
                                       std::string_view settingsJson, const std::string& name,
                                       const std::string& assetsFolder, SheetCache* sheets) {
    LoadedLevel level;
    level.tiles = std::make_unique<TileMap>(JoinPath({name, "level.json"}));
    if (auto read = level.tiles->Decode(levelJson); !read) return Fail(Errorf("%s: level.json: %w", name, read.error()));
    auto settings = ParseSettings(settingsJson);
    if (!settings) return Fail(Errorf("%s: settings.json: %w", name, settings.error()));
    level.settings = *settings;
    level.entities = std::make_unique<EntityMap>(JoinPath({name, "entities.json"}));
    if (auto read = level.entities->Decode(entitiesJson); !read) {
        return Fail(Errorf("%s: entities.json: %w", name, read.error()));
    }
    return WithArt(std::move(level), assetsFolder, sheets);
}

ReplayOutcome RunReplay(World world, const Replay& replay) {
    ReplayOutcome outcome;
    // The world is taken by value, so the caller's world is not advanced.
    for (const PlayerInput input : replay.Inputs) {
        world.Step(input);
        // After the victory the run is over: the game goes back to the menu.
        if (world.VictoryComplete()) break;
    }
    // The replay's length, even when a completed victory ended the loop sooner; wonAtStep gives
    // the step of the win.
    outcome.steps = static_cast<std::int64_t>(replay.Inputs.size());
    outcome.playerX = world.player().Body.X;
    outcome.playerY = world.player().Body.Y;
    outcome.wonAtStep = world.WonAtStep();
    return outcome;
}

std::string DescribeOutcome(const std::string& prefix, const ReplayOutcome& outcome) {
    // A coordinate FormatFloat32 cannot format is printed as NaN rather than failing the
    // description.
    const auto x = leveljson::FormatFloat32(outcome.playerX, "x");
    const auto y = leveljson::FormatFloat32(outcome.playerY, "y");
    std::string out = Sprintf("%s: %d steps, player at (%s, %s)\n", prefix, outcome.steps,
                              x ? *x : std::string("NaN"), y ? *y : std::string("NaN"));
    // Only a win adds the second line, since 0 means not won.
    if (outcome.wonAtStep > 0) out += Sprintf("%s: won at step %d\n", prefix, outcome.wonAtStep);
    return out;
}

}  // namespace cloudhop
