// The screens' part in sharing and managing levels: export and import of
// level packages, the level page's Rename, Duplicate and Delete, the
// author's run and the rows' small pictures.

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "game/editor/editor.hpp"
#include "game/platform/preferences.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "game/platform/sound.hpp"
#include "game/screens/screens.hpp"
#include "game/screens/thumbnail.hpp"
#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/user_data.hpp"
#include "world/level/entity.hpp"
#include "world/level/fingerprint.hpp"
#include "world/level/own_levels.hpp"
#include "world/edit/level_document.hpp"
#include "world/level/tile.hpp"
#include "world/share/export.hpp"

namespace cloudhop {
namespace {

// Where a level file named as the game names it lies.
std::string ReadPath(const std::string& name) { return ResolveDataReadPath(name); }

// A file name from a title: the title itself, less what a file name
// cannot hold.
std::string FileNameOf(const std::string& title) {
    std::string name;
    // Each slash, backslash or control byte becomes an underscore, so the name cannot reach into
    // another folder. Bytes from 0x80 up pass unchanged, which keeps UTF-8 letters.
    for (char c : title) name += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
    // Leading dots and spaces have just been stripped. For "../a/b" the loop gives ".._a_b" and
    // the strip leaves "_a_b". A title of nothing but dots and spaces, or an empty one, falls back
    // to "level".
    return name.empty() ? std::string("level") : name;
}

// "Cloudhop Levels" in the user's documents folder, or in the home folder
// when the desktop names no documents folder.
std::string ExportFolder() {
    // Each lookup can give null: documents is tried first, then home, then the HOME variable, and
    // as a last resort "." puts the folder under the working directory.
    const char* documents = SDL_GetUserFolder(SDL_FOLDER_DOCUMENTS);
    if (documents == nullptr) documents = SDL_GetUserFolder(SDL_FOLDER_HOME);
    if (documents == nullptr) documents = std::getenv("HOME");
    return JoinPath({documents != nullptr ? documents : ".", "Cloudhop Levels"});
}

}  // namespace

// Returns the user data folder, or an empty string after a one-time warning when it cannot be had.
// exportLevel, offerPending and keepAuthorRun stop on an empty result.
std::string Screens::userFolder() {
    auto folder = UserDataFolder();
    if (!folder) {
        warnOnce(Sprintf("levels: %s", folder.error().Message()));
        return {};
    }
    return *folder;
}

// line goes to standard output and is flushed at once, and shown becomes the level page's notice.
// Callers pass an empty shown when a dialog will carry the message instead.
void Screens::say(const std::string& line, const std::string& shown) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    menu_.levelPage().SetNotice(shown);
}

Result<> Screens::levelPageAction(MainMenu::Choice choice) {
    const int selected = menu_.levelPage().selected();
    // A selection outside the list, including a negative one, does nothing and still reports
    // success.
    if (selected < 0 || static_cast<size_t>(selected) >= levels_.size()) return {};
    const auto index = static_cast<size_t>(selected);
    switch (choice) {
        case MainMenu::Choice::Export: exportLevel(index); break;
        case MainMenu::Choice::Rename: renameLevel(index, menu_.levelPage().enteredTitle()); break;
        case MainMenu::Choice::Duplicate: duplicateLevel(index); break;
        case MainMenu::Choice::Delete: deleteLevel(index); break;
        // Confirmed answers whichever question is open. After the not-validated question, the
        // package still goes through the replace check in offerPending. After the replace
        // question, it is installed over the old level; with nothing pending, installPending
        // returns at once.
        case MainMenu::Choice::Confirmed:
            if (importQuestion_ == ImportQuestion::NotValidated) {
                offerPending();
            } else {
                installPending(true);
            }
            break;
        default: break;
    }
    return {};
}

void Screens::exportLevel(size_t index) {
    const LevelInfo& info = levels_[index];
    LevelPage& page = menu_.levelPage();
    // A level with a load error is refused before any drawing or reading of its files.
    if (!info.error.empty()) {
        page.Tell("Export", "A level whose files cannot be read cannot be exported.");
        return;
    }
    // An empty settingsFile means the level uses the shared settings file.
    const std::string settings = info.settingsFile.empty() ? files_.settings : info.settingsFile;
    // The thumbnail maker is made on first need and kept. thumbnailsFailed_ stops a failed
    // creation being retried on every export, and a missing maker turns into the error just below.
    if (!thumbnails_ && !thumbnailsFailed_) {
        auto maker = ThumbnailMaker::New();
        if (maker) thumbnails_ = std::move(*maker);
        thumbnailsFailed_ = !maker;
    }
    Result<std::string> thumbnail = thumbnails_ ? thumbnails_->DrawPNG(info.levelFile, info.entitiesFile, settings)
                                                : Result<std::string>(Fail(Error("no renderer for thumbnails")));
    const std::string user = userFolder();
    // A package needs both the PNG thumbnail and the user folder. If the thumbnail drew, the
    // failure must be the folder, and that picks the message.
    if (!thumbnail || user.empty()) {
        const std::string why = thumbnail ? std::string("no user data folder") : thumbnail.error().Message();
        say("export: " + why, "");
        page.Tell("Export", "The level could not be exported: " + why);
        return;
    }
    ExportRequest request;
    // The paths are resolved here because the request is given them as they are, while DrawPNG was
    // handed the game's own names.
    request.levelFile = ReadPath(info.levelFile);
    request.entitiesFile = ReadPath(info.entitiesFile);
    request.settingsFile = ReadPath(settings);
    request.title = info.title;
    request.author = LoadPreferences().Author;
    request.thumbnail = std::move(*thumbnail);
    request.userFolder = user;
    // For the player's own levels, the meta.json beside the level file goes into the request;
    // other levels set none.
    if (info.own) request.metaFile = JoinPath({DirName(request.levelFile), "meta.json"});
    // A title of "My/Level" gives "Cloudhop Levels/My_Level" with PackageExtension appended.
    request.out = JoinPath({ExportFolder(), FileNameOf(info.title) + PackageExtension});
    auto exported = ExportLevel(request);
    if (!exported) {
        say("export: " + exported.error().Message(), "");
        page.Tell("Export", "The level could not be exported: " + exported.error().Message());
        return;
    }
    say("export: wrote " + request.out, "");
    std::string message = Sprintf("%q is in %s", info.title, request.out);
    // A package that validated() rejects is still written, only marked with NotValidatedByAuthor
    // in the message.
    if (!exported->validated()) message += " (" + std::string(NotValidatedByAuthor) + ")";
    page.Tell("Exported", message);
}

void Screens::renameLevel(size_t index, const std::string& title) {
    const LevelInfo& info = levels_[index];
    // Only the player's own levels can be renamed; any other is ignored without a notice.
    if (!info.own) return;
    const std::string user = userFolder();
    if (auto renamed = OwnLevels(user).Rename(info.folder, title); !renamed) {
        say("rename: " + renamed.error().Message(), "Not renamed: " + renamed.error().Message());
        return;
    }
    // The key is copied because info refers into levels_, which refreshLevels may rebuild, and the
    // renamed level may land on another row.
    const std::string key = info.key;
    refreshLevels();
    // The row whose key matches gets focus; with no match, the focus stays wherever the page left
    // it.
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i].key == key) menu_.levelPage().Focus(static_cast<int>(i));
    }
}

void Screens::duplicateLevel(size_t index) {
    const LevelInfo& info = levels_[index];
    if (!info.own) return;
    std::string title = info.title;
    const std::string copy = " (copy)";
    // " (copy)" is 7 bytes. A title that would pass MaxTitleBytes with it is first cut to
    // MaxTitleBytes - 7 bytes, so the result is exactly MaxTitleBytes long.
    if (title.size() + copy.size() > MaxTitleBytes) title.resize(MaxTitleBytes - copy.size());
    title += copy;
    // Duplicate gives the new folder, which showImported then uses to find and focus the copy.
    auto folder = OwnLevels(userFolder()).Duplicate(info.folder, title);
    if (!folder) {
        say("duplicate: " + folder.error().Message(), "Not duplicated: " + folder.error().Message());
        return;
    }
    showImported(*folder, Sprintf("Made %q", title));
}

void Screens::deleteLevel(size_t index) {
    // A copy, not a reference: openLevel and refreshLevels below may change levels_, and the title
    // is still needed for the final message.
    const LevelInfo info = levels_[index];
    if (!info.own) return;
    // The level in play cannot go from under the editor: the first level
    // takes its place.
    if (index == current_) {
        openLevel(0);
        menu_.SetGameStarted(false);
    }
    // On success, Delete gives where the folder went, which the printed line names.
    auto trashed = OwnLevels(userFolder()).Delete(info.folder);
    if (!trashed) {
        say("delete: " + trashed.error().Message(), "Not deleted: " + trashed.error().Message());
        return;
    }
    // The cached row picture is dropped and its texture released, so a later level with the same
    // key starts afresh.
    if (auto picture = pictures_.find(info.key); picture != pictures_.end()) {
        renderer_->Forget(picture->second.sprite);
        pictures_.erase(picture);
    }
    refreshLevels();
    // Focus keeps the same row number, or moves to the last row when the deleted level was last.
    menu_.levelPage().Focus(static_cast<int>(std::min(index, levels_.size() - 1)));
    say("delete: moved " + info.title + " to " + *trashed, Sprintf("%q is in the trash folder", info.title));
}

void Screens::ImportPackage(const std::string& path) {
    LevelPage& page = menu_.levelPage();
    // The level page shows what came of it, over whatever was on screen.
    if (mode_ != Mode::Menu) (void)leaveForMenu();
    menu_.ShowLevelPage();
    // A new import drops any earlier package still waiting for an answer, together with its
    // question.
    pendingImport_.reset();
    importQuestion_ = ImportQuestion::None;
    // The author's run may take a while: the window keeps drawing, and
    // closing the notice stops the check.
    packageCheck_ = std::make_unique<BackgroundPackageCheck>(path);
    // The notice's dialog doubles as the stop control: pollPackageCheck stops the check once the
    // dialog is closed.
    page.Tell("Import", "Checking package... Escape stops the check.");
}

void Screens::pollPackageCheck() {
    // Nothing happens without a running check; while one runs, Take gives nothing until it has
    // finished, so most calls return early.
    if (!packageCheck_) return;
    LevelPage& page = menu_.levelPage();
    // Closing the notice is how the player stops the check, and Stop is sent only once.
    if (!page.dialogOpen() && !packageCheck_->stopped()) packageCheck_->Stop();
    auto checked = packageCheck_->Take();
    if (!checked) return;
    // Read here, before the reset just below destroys the check.
    const bool stopped = packageCheck_->stopped();
    packageCheck_.reset();
    // The "Checking package" notice is closed only if it is still open.
    if (page.dialogOpen()) page.CloseDialog();
    // checked holds the outcome; a failure ends the import and shows its message.
    if (!*checked) {
        say("import: " + checked->error().Message(), "");
        page.Tell("Import", "Not imported: " + checked->error().Message());
        return;
    }
    pendingImport_ = std::move(**checked);
    // When runRefused reports that the author's run did not prove the level, the player is asked
    // whether to import it anyway. A stop earlier is mentioned in the question, and the answer
    // returns through levelPageAction as Confirmed.
    if (pendingImport_->runRefused()) {
        say("import: " + pendingImport_->notValidated, "");
        importQuestion_ = ImportQuestion::NotValidated;
        page.Ask("Import",
                 Sprintf("%s%s. Import %q all the same, not validated?", stopped ? "The check was stopped: " : "",
                         pendingImport_->notValidated, pendingImport_->meta.title));
        return;
    }
    offerPending();
}

void Screens::offerPending() {
    if (!pendingImport_) return;
    importQuestion_ = ImportQuestion::None;
    const std::string user = userFolder();
    // Without a user folder, nothing is installed; the package stays pending with no question
    // open.
    if (user.empty()) return;
    // The package id decides sameness: a level already installed from the same id is offered for
    // replacement, naming the version being imported.
    if (auto folder = FindPackageFolder(user, pendingImport_->meta.id)) {
        importQuestion_ = ImportQuestion::Replace;
        menu_.levelPage().Ask("Import",
                              Sprintf("%q is one of your levels already (levels/%s). Replace it with version %d?",
                                      pendingImport_->meta.title, *folder, pendingImport_->meta.version));
        return;
    }
    installPending(false);
}

void Screens::installPending(bool replace) {
    if (!pendingImport_) return;
    importQuestion_ = ImportQuestion::None;
    // The package leaves pendingImport_ before installing, so a failed install needs a fresh
    // import rather than another confirmation.
    const CheckedPackage package = std::move(*pendingImport_);
    pendingImport_.reset();
    auto installed = InstallPackage(package, userFolder(), replace);
    if (!installed) {
        say("import: " + installed.error().Message(), "");
        menu_.levelPage().Tell("Import", "Not imported: " + installed.error().Message());
        return;
    }
    std::string line = Sprintf("import: added %q as levels/%s", package.meta.title, installed->folder);
    std::string shown = Sprintf("Added %q", package.meta.title);
    if (!package.validated()) {
        line += "; " + std::string(NotValidatedByAuthor);
        shown += " (" + std::string(NotValidatedByAuthor) + ")";
    }
    // Printed directly rather than through say, because showImported sets the page notice after
    // refreshing the list.
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    showImported(installed->folder, shown);
}

// The level page with the player's level of that folder focused.
void Screens::showImported(const std::string& folder, const std::string& notice) {
    // The list is refreshed first so a just-made folder has its row; if several rows match, the
    // last one gets focus.
    refreshLevels();
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i].own && levels_[i].folder == folder) menu_.levelPage().Focus(static_cast<int>(i));
    }
    menu_.levelPage().SetNotice(notice);
}

void Screens::keepAuthorRun() {
    // There is nothing to keep without a current level or without recorded inputs.
    if (current_ >= levels_.size() || run_.Inputs.empty()) return;
    const LevelInfo& info = levels_[current_];
    auto level = ReadWholeFile(ReadPath(info.levelFile));
    auto entities = ReadWholeFile(ReadPath(info.entitiesFile));
    auto settings = ReadWholeFile(ReadPath(info.settingsFile.empty() ? files_.settings : info.settingsFile));
    // The tiles and entities as played, encoded the same way as the files, so a byte comparison
    // tells whether the run was on the saved level.
    auto playedLevel = document_->Tiles().Encode();
    auto playedEntities = document_->Entities().Encode();
    // A run on unsaved edits proves nothing about the files.
    if (!level || !entities || !settings || !playedLevel || !playedEntities || *playedLevel != *level ||
        *playedEntities != *entities) {
        return;
    }
    const std::string user = userFolder();
    if (user.empty()) return;
    // The run is filed under the fingerprint of the three files' contents, tying it to that exact
    // version of the level; a failure only warns once.
    if (auto kept = KeepAuthorRun(user, LevelFingerprintOf(*level, *entities, *settings), run_); !kept) {
        warnOnce(Sprintf("author run: %s", kept.error().Message()));
    }
}

SpritePtr Screens::pictureOf(const LevelInfo& level) {
    // A row whose level has a load error gets no picture.
    if (!level.error.empty()) return nullptr;
    const std::string settings = level.settingsFile.empty() ? files_.settings : level.settingsFile;
    auto fingerprint = LevelFingerprint(ReadPath(level.levelFile), ReadPath(level.entitiesFile), ReadPath(settings));
    if (!fingerprint) return nullptr;
    // The cache entry is made on first use and reused while the fingerprint of the three files is
    // unchanged, so an edited level is drawn again.
    Picture& kept = pictures_[level.key];
    if (kept.sprite != nullptr && kept.fingerprint == *fingerprint) return kept.sprite;
    // Unlike export, a failed maker here warns once, and thumbnailsFailed_ then keeps every later
    // row from trying.
    if (!thumbnails_ && !thumbnailsFailed_) {
        auto maker = ThumbnailMaker::New();
        if (maker) {
            thumbnails_ = std::move(*maker);
        } else {
            thumbnailsFailed_ = true;
            warnOnce(Sprintf("level pictures: %s", maker.error().Message()));
        }
    }
    if (!thumbnails_) return nullptr;
    auto image = thumbnails_->Draw(level.levelFile, level.entitiesFile, settings);
    if (!image) return nullptr;
    // Draw's image is ThumbnailWidth pixels across; integer division picks the whole factor that
    // brings it near LevelPage::PictureWidth.
    const RGBAImage small = ShrinkImage(*image, ThumbnailWidth / static_cast<int>(LevelPage::PictureWidth));
    auto sprite = std::make_shared<Sprite>();
    sprite->Name = "level picture " + level.key;
    sprite->Width = small.Width;
    sprite->Height = small.Height;
    sprite->Image = small.Pixels;  // opaque: premultiplied is the same
    // The old texture is released before its sprite is replaced, so the renderer holds no texture
    // for a sprite that is gone.
    if (kept.sprite != nullptr) renderer_->Forget(kept.sprite);
    kept = Picture{*fingerprint, std::move(sprite)};
    return kept.sprite;
}

// The rows on the page shown get their pictures, each looked at once per
// listing (a level edited since shows anew), one a frame.
void Screens::drawPictures() {
    LevelPage& page = menu_.levelPage();
    // Only the rows on the page now shown are considered, and one unchecked row is handled per
    // call, spreading the drawing of many pictures over frames.
    const auto [first, end] = page.shownLevels();
    // The size check keeps a shown range reaching past the listing from indexing beyond
    // picturesChecked_.
    for (int i = first; i < end && static_cast<size_t>(i) < picturesChecked_.size(); ++i) {
        if (picturesChecked_[static_cast<size_t>(i)]) continue;
        // A row is marked even when pictureOf gives nullptr, so a level that cannot be drawn is
        // not retried every frame.
        picturesChecked_[static_cast<size_t>(i)] = true;
        page.SetPicture(i, pictureOf(levels_[static_cast<size_t>(i)]));
        return;
    }
}

bool Screens::picturesToDraw() const {
    // True only on the levels page while some shown row has not yet been looked at, using the same
    // range test as drawPictures.
    if (menu_.page() != MainMenu::Page::Levels) return false;
    const auto [first, end] = menu_.levelPage().shownLevels();
    for (int i = first; i < end && static_cast<size_t>(i) < picturesChecked_.size(); ++i) {
        if (!picturesChecked_[static_cast<size_t>(i)]) return true;
    }
    return false;
}

}  // namespace cloudhop
