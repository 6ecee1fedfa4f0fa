// The ad overlay as the game scene builds it: hidden until an ad starts, then over every other
// canvas and the whole screen, and gone again when the ad ends.
#include <gtest/gtest.h>

#include "GameSceneFixture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiDrawList.h"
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

}  // namespace scenetest
