// A score check wired to a name field and two panel objects, with the backend client's static
// state reset around each test; `UseBackend` points the client at a real local backend.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/net/Http.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextInput.h"
#include "services/backend/API_Manager.h"
#include "services/backend/ServiceSettings.h"
#include "services/leaderboard/CheckScoreEligibility.h"
#include "support/BackendProcess.h"
#include "support/ServiceBackend.h"

namespace leaderboardtest {

using Nembra::OrvDigital::API_Manager;
using Nembra::OrvDigital::CheckScoreEligibility;
using Nembra::OrvDigital::ServiceSettings;

class LeaderboardTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        API_Manager::ResetStatics();
        savedSettings_ = ServiceSettings::current;
        ServiceSettings::current.backendUrl.clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        API_Manager::ResetStatics();
        ServiceSettings::current = savedSettings_;
        engine::Http::Configure(engine::HttpSettings{});
    }

    void UseBackend(const engine::test::BackendProcess& backend) { engine::test::PointServicesAt(backend); }

    // The check on a canvas with its field (text label included) and its two panels, inactive.
    // Built as a scene is: the components wake once everything is wired.
    CheckScoreEligibility* MakeCheck() {
        engine::World::BeginConstruction();
        auto* root = engine::GameObject::Create("Leaderboard");
        root->AddComponent<engine::RectTransform>()->Stretch();
        root->AddComponent<engine::Canvas>();
        auto* entry = engine::GameObject::Create("EnterName", root->transform());
        entry->AddComponent<engine::RectTransform>()->Stretch();
        auto* fieldGo = engine::GameObject::Create("NameInput", entry->transform());
        fieldGo->AddComponent<engine::RectTransform>()->Stretch();
        field = fieldGo->AddComponent<engine::TextInput>();
        auto* label = engine::GameObject::Create("Text", fieldGo->transform());
        label->AddComponent<engine::RectTransform>()->Stretch();
        field->textComponent = label->AddComponent<engine::Text>();
        auto* list = engine::GameObject::Create("PanelLeaderboard", root->transform());
        entry->SetActive(false);
        list->SetActive(false);
        auto* check = root->AddComponent<CheckScoreEligibility>();
        check->EnterName = entry;
        check->PanelLeaderboard = list;
        check->nameinput = field;
        engine::World::EndConstruction();
        Frames(1);  // started: the field has its limit and filter
        return check;
    }

    static bool EntryOpen(const CheckScoreEligibility* check) {
        return check->EnterName.Get() && check->EnterName.Get()->activeSelf();
    }

    // Frames with every answer in flight landing before the next one.
    template <class Pred>
    static bool RunUntil(Pred done, int frames = 600) {
        for (int i = 0; i < frames && !done(); ++i) {
            engine::Engine::Tick(1.f / 60.f);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (engine::Http::InFlight() > 0) {
                if (std::chrono::steady_clock::now() > deadline) return false;
                engine::Http::Poll(5);
            }
        }
        return done();
    }

    engine::TextInput* field = nullptr;

  private:
    ServiceSettings savedSettings_;
};

}  // namespace leaderboardtest
