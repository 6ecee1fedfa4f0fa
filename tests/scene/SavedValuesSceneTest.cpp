// Damaged saves met by the real scene: a stored level or squad level out of the game's range
// shows and plays as the nearest sensible value, and what the game writes back afterwards is
// sensible too (a negative level is never advanced into the file, the int limit never wraps).
#include <climits>
#include <string>

#include "GameSceneFixture.h"
#include "core/PlayerPrefsManager.h"
#include "platform/json/Json.h"
#include "platform/storage/PrefsSchema.h"
#include "platform/ui/Text.h"

namespace scenetest {
namespace {

class SavedValuesSceneTest : public SavedGameSceneTest {
  protected:
    std::filesystem::path File() const { return dir->Path() / "prefs.json"; }
    // The file as a damaged save left it, read back by a new process that declares the game's
    // keys before it opens the store, as the game does.
    void Saved(int level, int squadLevel) {
        engine::PlayerPrefs::Close();
        std::filesystem::remove(File());
        engine::PlayerPrefs::Open(File());
        engine::PlayerPrefs::SetInt("LEVEL", level);
        engine::PlayerPrefs::SetInt("SquadLevel", squadLevel);
        engine::PlayerPrefs::Close();
        engine::Engine::ResetForTests();
        Quillo::UIManager::ResetStatics();
        engine::PlayerPrefs::SetSchema(Quillo::PlayerPrefsManager::Schema());
        engine::PlayerPrefs::Open(File());
    }
    static std::string TextUnder(const std::string& name) {
        engine::GameObject* go = Named(name);
        engine::Text* t = go ? go->GetComponentInChildren<engine::Text>(true) : nullptr;
        return t ? t->text : "<missing>";
    }
    std::string SavedFile() {
        engine::PlayerPrefs::Close();  // written out
        return engine::ReadTextFile(File(), nullptr).value_or("");
    }
};

TEST_F(SavedValuesSceneTest, OutOfRangeLevelsShowAndSaveAsTheNearestSensibleValue) {
    const int squadPrices = static_cast<int>(tumbleguard::CurrentGameData()->shop.squadPrices.size());
    struct Case {
        int level, squadLevel;
        const char* shown;    // the menu's level label
        const char* barFrom;  // the progress bar's two ends
        const char* barTo;
        const char* upgrade;
        int runners;
        const char* savedAfter;  // the level in the file once this level is complete
    };
    const Case cases[] = {
        {-5, -5, "Level 1", "1", "2", "lvl 1", 1, "\"LEVEL\": 1"},
        {INT_MIN, INT_MIN, "Level 1", "1", "2", "lvl 1", 1, "\"LEVEL\": 1"},
        {INT_MAX, INT_MAX, "Level 2147483647", "2147483647", "2147483647", "MAX", 1 + squadPrices,
         "\"LEVEL\": 2147483647"},
    };
    for (const Case& c : cases) {
        Saved(c.level, c.squadLevel);
        Build();
        EXPECT_EQ(TextUnder("LevelLabel"), c.shown) << c.level;
        EXPECT_EQ(TextUnder("LevelFrom"), c.barFrom) << c.level;
        EXPECT_EQ(TextUnder("LevelTo"), c.barTo) << c.level;
        EXPECT_EQ(TextUnder("UpgradeLevel"), c.upgrade) << c.squadLevel;
        EXPECT_EQ(Runners(), c.runners) << c.squadLevel;

        Tap("PlayButton");
        EXPECT_EQ(Quillo::UIManager::instance->levelText->text, c.shown) << c.level;
        Quillo::UIManager::instance->SetLevelComplete(3);
        Frames(1);
        const std::string file = SavedFile();
        EXPECT_NE(file.find(c.savedAfter), std::string::npos) << c.level << "\n" << file;
        // The squad level was only read: the file keeps what it had rather than a made-up value.
        EXPECT_NE(file.find("\"SquadLevel\": " + std::to_string(c.squadLevel)), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace scenetest
