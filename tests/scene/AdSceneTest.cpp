// The ad overlay as the game scene builds it: hidden until an ad starts, then over every other
// canvas and the whole screen, and gone again when the ad ends.
#include <gtest/gtest.h>

#include "GameSceneFixture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiDrawList.h"
#include "services/ads/OrvAdBridge.h"
#include "services/ads/Vo_AdPlay.h"

namespace scenetest {
namespace {

std::vector<engine::UiDrawItem> OverlayItems() {
    std::vector<engine::UiDrawItem> items, over;
    engine::UiDrawList::Build(items);
    for (const engine::UiDrawItem& item : items)
        if (item.sortingOrder >= engine::Canvas::kOverEffectsOrder) over.push_back(item);
    return over;
}

}  // namespace

TEST_F(GameSceneTest, AdOverlayCoversTheScreenOnlyWhileAnAdIsOn) {
    using Nembra::OrvDigital::Vo_AdPlay;
    Build();
    EXPECT_TRUE(OverlayItems().empty());

    Vo_AdPlay::OnAdStart.Invoke();
    const auto shown = OverlayItems();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().source->gameObject()->name, "AdOverlay");
    EXPECT_EQ(shown.front().rect.size, glm::vec2(1080.f, 1920.f));
    EXPECT_EQ(shown.front().color.w, 1.f) << "nothing of the game shows through";

    Vo_AdPlay::OnAdComplete.Invoke();
    EXPECT_TRUE(OverlayItems().empty());
}

// The shop's button asks the bridge for a rewarded ad; with no configuration stored there is
// none to give, so the message comes up over the shop and its OK takes it away.
TEST_F(GameSceneTest, TheFreeCoinsButtonAsksForARewardedAdAndTheMessageCloses) {
    using Nembra::OrvDigital::OrvAdBridge;
    Build();
    Quillo::UIManager::instance->SetShop();
    Frames(2);
    const int before = OrvAdBridge::adsRequested;
    Tap("FreeCoinsButton");
    EXPECT_EQ(OrvAdBridge::adsRequested, before + 1);
    engine::GameObject* message = Named("AdMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->activeInHierarchy());
    EXPECT_EQ(Quillo::UIManager::COINS, 0) << "no ad, no coins";
    Tap("AdMessageOkButton");
    EXPECT_FALSE(message->activeInHierarchy());
}

}  // namespace scenetest
