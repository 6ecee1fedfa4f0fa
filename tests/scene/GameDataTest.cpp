// Loading the game's data from the asset folder: a bad or missing file is refused with one line
// naming the file, and the data already loaded stays in use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "EngineFixture.h"
#include "scene/GameData.h"
#include "support/ScopedTempDir.h"

namespace {

class GameDataTest : public EngineTest {
  protected:
    void TearDown() override {
        unsetenv("TG_ASSETS");
        EngineTest::TearDown();
    }
};

}  // namespace

TEST_F(GameDataTest, BadOrMissingFileIsRefusedAndEarlierDataKept) {
    std::string error;
    ASSERT_TRUE(tumbleguard::LoadGameData(&error)) << error;
    const tumbleguard::LevelData* before = tumbleguard::CurrentGameData();
    ASSERT_TRUE(before);
    const size_t levels = before->levels.size();

    engine::test::ScopedTempDir dir("gamedata");
    setenv("TG_ASSETS", dir.Path().c_str(), 1);
    EXPECT_EQ(tumbleguard::AssetsDir(), dir.Path());
    struct Case {
        const char* text;  // null: no file at all
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "levels.json"},
        {"{\"tuning\": {}}", "levels.json: tuning: missing field \"roadWidth\""},
        {"{ broken", "levels.json:1:"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.Path() / "levels.json");
        if (c.text) std::ofstream(dir.Path() / "levels.json") << c.text;
        error.clear();
        EXPECT_FALSE(tumbleguard::LoadGameData(&error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        ASSERT_EQ(tumbleguard::CurrentGameData(), before);
        EXPECT_EQ(tumbleguard::CurrentGameData()->levels.size(), levels);
    }
}
