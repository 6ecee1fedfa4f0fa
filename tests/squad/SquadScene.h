// Squad test fixture: a clean engine and the shared hand-built squad (SquadRig), with the
// squad's static events emptied after each test.
#pragma once
#include "EngineFixture.h"
#include "squad/SquadRig.h"

namespace squadtest {

class SquadTest : public EngineTest, public SquadRig {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        PrepareRig();
    }

    void TearDown() override {
        EngineTest::TearDown();
        Quillo::UIManager::gameState = Quillo::GameState::MENU;
        // Lambdas connected by tests would outlive them otherwise.
        Quillo::UIManager::setGameoverDelegate.Clear();
        Quillo::UIManager::updateProgressBarDelegate.Clear();
        SquadDetection::OnEnemiesDetected.Clear();
        SquadDetection::OnNoEnemiesDetected.Clear();
        SquadDetection::OnRunnersAdded.Clear();
        SquadDetection::OnFinishLineCrossed.Clear();
        Runner::OnRunnerDied.Clear();
        ColorWheel::OnColorSelected.Clear();
    }
};

}  // namespace squadtest
