// Sprite names to procedural shapes.
#include <gtest/gtest.h>

#include "platform/ui/UiSprite.h"
#include "scene/UiParts.h"

namespace {

using engine::UiSprite;
using engine::UiSpriteKind;

// Names live in one table shared by the whole process, so the test empties it first to see the
// built-in shapes alone.
TEST(UiSprite, TheEngineKnowsOnlyPlainShapesUntilTheContentNamesItsOwn) {
    engine::UiSprite::ResetForTests();
    EXPECT_EQ(UiSprite::Resolve("Pill"), UiSpriteKind::Pill);
    EXPECT_EQ(UiSprite::Resolve("coin"), UiSpriteKind::Rect);
    UiSprite::Register("Medal", UiSpriteKind::Coin);
    EXPECT_EQ(UiSprite::Resolve("medal"), UiSpriteKind::Coin);
    engine::UiSprite::ResetForTests();
    EXPECT_EQ(UiSprite::Resolve("medal"), UiSpriteKind::Rect);
    // Puts the game's names back, since the reset above would otherwise reach tests that run
    // later.
    tumbleguard::RegisterUiSprites();
}

// Matching ignores case but does not trim: "coin " with a trailing space falls back to Rect, as an
// unknown name does.
TEST(UiSprite, TheGamesNamesResolveCaseInsensitivelyAndUnknownIsAPlainRect) {
    tumbleguard::RegisterUiSprites();
    struct Case {
        const char* name;
        UiSpriteKind kind;
    } cases[] = {
        {"", UiSpriteKind::Rect},           {"rounded", UiSpriteKind::Rounded},
        {"Rounded", UiSpriteKind::Rounded}, {"circle", UiSpriteKind::Circle},
        {"COIN", UiSpriteKind::Coin},       {"star", UiSpriteKind::Star},
        {"gear", UiSpriteKind::Gear},       {"bag", UiSpriteKind::Bag},
        {"arrow", UiSpriteKind::Arrow},     {"pill", UiSpriteKind::Pill},
        {"no-such", UiSpriteKind::Rect},    {"coin ", UiSpriteKind::Rect},
    };
    for (const Case& c : cases) EXPECT_EQ(UiSprite::Resolve(c.name), c.kind) << '"' << c.name << '"';
}

// A radius may reach half the shorter side at most: a 300x40 pill gets 20, and a 2000x1000 rounded
// shape no more than 500. A negative side gives 0.
TEST(UiSprite, CornerRadiiStayInsideTheRectangle) {
    EXPECT_FLOAT_EQ(UiSprite::CornerRadius(UiSpriteKind::Rect, 100.f, 50.f), 0.f);
    EXPECT_FLOAT_EQ(UiSprite::CornerRadius(UiSpriteKind::Pill, 300.f, 40.f), 20.f);
    EXPECT_FLOAT_EQ(UiSprite::CornerRadius(UiSpriteKind::Circle, 80.f, 80.f), 40.f);
    EXPECT_LE(UiSprite::CornerRadius(UiSpriteKind::Rounded, 2000.f, 1000.f), 500.f);
    EXPECT_FLOAT_EQ(UiSprite::CornerRadius(UiSpriteKind::Rounded, -5.f, 10.f), 0.f);
    EXPECT_TRUE(UiSprite::IsIcon(UiSpriteKind::Coin));
    EXPECT_FALSE(UiSprite::IsIcon(UiSpriteKind::Rounded));
}

}  // namespace
