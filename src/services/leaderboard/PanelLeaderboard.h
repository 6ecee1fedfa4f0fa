// The leaderboard panel: while open it listens for the top lists the backend client announces
// and rebuilds one row per entry under its container; opening it asks for a fresh list.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "services/backend/Score.h"

namespace engine {
class Transform;
}

namespace Nembra::OrvDigital {

class PanelLeaderboard : public engine::Component {
  public:
    // Scene settings. The row template is named, not held: rows are built from the registry,
    // and the template must not be a child of the container (a rebuild clears the container).
    std::string leaderboard_entry;
    engine::Ref<engine::Transform> leaderboard_container;
    // Rows are stacked downwards this far apart from the template's own place (0: left there).
    float rowSpacing = 0.f;
    // A longer list shows its first rows only.
    int maxRows = 100;

    void OnEnable() override;
    void OnDisable() override;

    // Null (a failed fetch) keeps the rows on display; a list replaces them all.
    void RefreshLeaderboard(const std::vector<Score>* lst);

  private:
    void ClearRows(engine::Transform* container);
    void AddRow(engine::Transform* container, const Score& entry, int index);
};

}  // namespace Nembra::OrvDigital
