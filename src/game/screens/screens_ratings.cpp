// The level page's difficulties: each level's files are fingerprinted when
// the level page first shows after the levels are listed, and those not
// rated yet are checked in the background while it shows.

#include "game/screens/screens.hpp"

#include <filesystem>

#include "world/base/files.hpp"
#include "world/base/user_data.hpp"
#include "world/level/fingerprint.hpp"

namespace cloudhop {

void Screens::rateLevels() {
    ratingKeys_.assign(levels_.size(), std::string());
    LevelPage& page = menu_.levelPage();
    for (size_t i = 0; i < levels_.size(); ++i) {
        const LevelInfo& level = levels_[i];
        if (!level.error.empty()) continue;
        const std::string settingsFile = level.settingsFile.empty() ? files_.settings : level.settingsFile;
        // A level that takes long to read would take minutes and gigabytes
        // to check: it gets no rating.
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(ResolveDataReadPath(level.levelFile), ec);
        if (!ec && size >= SlowLevelBytes) continue;
        auto levelJson = ReadWholeFile(ResolveDataReadPath(level.levelFile));
        auto entitiesJson = ReadWholeFile(ResolveDataReadPath(level.entitiesFile));
        // A level without placements may have no entities file, as in play.
        if (!entitiesJson && entitiesJson.error().Is(ErrorKind::NotFound)) entitiesJson = std::string();
        auto settingsJson = ReadWholeFile(ResolveDataReadPath(settingsFile));
        if (!levelJson || !entitiesJson || !settingsJson) continue;
        // The bytes fingerprinted are the bytes checked.
        std::string fingerprint = LevelFingerprintOf(*levelJson, *entitiesJson, *settingsJson);
        page.SetRating(static_cast<int>(i), RatingText(ratings_.Find(fingerprint)));
        ratings_.Want(fingerprint, [level = std::move(*levelJson), entities = std::move(*entitiesJson),
                                    settings = std::move(*settingsJson), name = level.key]() -> Result<World> {
            auto loaded = LoadLevelFromBytes(level, entities.empty() ? std::string("null") : entities, settings, name);
            if (!loaded) return Fail(loaded.error());
            return loaded->NewWorld();
        });
        ratingKeys_[i] = std::move(fingerprint);
    }
}

void Screens::pollRatings() {
    // Only the page that shows them works them out: play, the editor and
    // the rest of the menu have the machine to themselves. Even the files
    // are read for it only then, so a huge level is not read again at start.
    const bool shown = mode_ == Mode::Menu && menu_.page() == MainMenu::Page::Levels;
    if (shown && ratingsStale_) {
        ratingsStale_ = false;
        rateLevels();
        ratingsChanged_ = true;
    }
    if (!ratings_.Poll(shown)) return;
    LevelPage& page = menu_.levelPage();
    for (size_t i = 0; i < ratingKeys_.size() && i < page.levels().size(); ++i) {
        if (ratingKeys_[i].empty()) continue;
        page.SetRating(static_cast<int>(i), RatingText(ratings_.Find(ratingKeys_[i])));
    }
    ratingsChanged_ = true;
}

}  // namespace cloudhop
