/*
 * Turns each announced top list into rows. Enabling the panel subscribes and sends a request, and
 * the answer comes back through the shared event to RefreshLeaderboard, which empties the
 * container and adds the rows in list order. A setup error is thrown by the helpers and ends up as
 * one log line there.
 */
#include "services/leaderboard/PanelLeaderboard.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/ui/RectTransform.h"
#include "services/backend/API_Manager.h"
#include "services/leaderboard/LeaderboardEntry.h"

namespace Nembra::OrvDigital {

void PanelLeaderboard::OnEnable() {
    // Subscribed before the request, so an answer raised during that call is not missed.
    API_Manager::OnLeaderboardListUpdated.Add(this, &PanelLeaderboard::RefreshLeaderboard);
    API_Manager::LoadTopScoreList(nullptr);
}

void PanelLeaderboard::OnDisable() {
    API_Manager::OnLeaderboardListUpdated.Remove(this, &PanelLeaderboard::RefreshLeaderboard);
}

void PanelLeaderboard::RefreshLeaderboard(const std::vector<Score>* lst) {
    engine::Log::Info("refreshing leaderboard");
    if (!lst) return;
    try {
        engine::Transform* container = leaderboard_container.Get();
        if (!container) throw std::runtime_error("the leaderboard has no row container");
        ClearRows(container);
        engine::Log::Info("leaderboard list recieved: " + std::to_string(lst->size()));
        // A negative maxRows counts as 0; a list of 20 with maxRows 10 gives 10 rows.
        const int rows = std::min(static_cast<int>(lst->size()), std::max(0, maxRows));
        for (int i = 0; i < rows; ++i) AddRow(container, (*lst)[static_cast<size_t>(i)], i);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(e.what()) + "\nat PanelLeaderboard.RefreshLeaderboard");
    }
}

void PanelLeaderboard::ClearRows(engine::Transform* container) {
    // Detached first, so the container holds only the new rows from now on, not at frame end.
    while (container->childCount() > 0) {
        engine::Transform* row = container->GetChild(container->childCount() - 1);
        // Detaching is what lowers childCount and ends the loop; the deferred Destroy alone would
        // leave the count unchanged.
        row->SetParent(nullptr, false);
        engine::Destroy(row->gameObject());
    }
}

void PanelLeaderboard::AddRow(engine::Transform* container, const Score& entry, int index) {
    const engine::Template* row = engine::TemplateRegistry::Find(leaderboard_entry);
    // The old rows are already gone by now, so a throw from here leaves just the rows added before
    // it.
    if (!row) throw std::runtime_error("no row template named \"" + leaderboard_entry + "\"");
    engine::GameObject* go = engine::Instantiate(row, container);
    if (!go) throw std::runtime_error("the row template made nothing");
    LeaderboardEntry* shown = go->GetComponent<LeaderboardEntry>();
    if (!shown) throw std::runtime_error("the row template has no LeaderboardEntry");
    shown->init(entry.player.value_or(""), static_cast<double>(entry.score));
    go->transform()->SetLocalScale({1.f, 1.f, 1.f});
    if (rowSpacing != 0.f) {
        // With a spacing of 40, the row at index 3 sits 120 below the template's place.
        if (auto* rect = go->GetComponent<engine::RectTransform>())
            rect->anchoredPosition.y -= rowSpacing * static_cast<float>(index);
    }
    // Activated last, once the row has its text and position.
    go->SetActive(true);
}

}  // namespace Nembra::OrvDigital
