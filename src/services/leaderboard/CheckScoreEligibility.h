// Decides whether a completed level count may go on the online leaderboard, runs the name entry
// and the upload, and holds the leaderboard panel that the HUD opens. The first one created
// survives scene reloads; a later copy removes itself.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "services/backend/MyEvent.h"
#include "services/backend/Score.h"

namespace engine {
class TextInput;
}

namespace Nembra::OrvDigital {

class CheckScoreEligibility : public engine::Component {
  public:
    static inline engine::Ref<CheckScoreEligibility> instance;
    static inline const std::string KEY_MAX_SCORE = "maxscore";
    static inline const std::string KEY_SAVED_NAME = "savedname";
    // Checks waiting for their list at once; an older one is dropped (its answer then ignored).
    static constexpr size_t kMaxPendingChecks = 8;

    // Scene settings.
    engine::Ref<engine::GameObject> PanelLeaderboard;
    engine::Ref<engine::GameObject> EnterName;
    engine::Ref<engine::TextInput> nameinput;
    bool CheckOnLoad = false;
    int charMin = 3;
    int charMax = 50;

    // The score of the last check asked for.
    int maxscored = 0;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

    // Asks for the online top list and compares `score` with it when the list arrives. Each
    // check keeps its own score, so a later check cannot change what an earlier one decides.
    void NowCheck(int score);
    // The decision for one check: `lst` is the fetched list, null when the fetch failed.
    void CheckEligibility(const std::vector<Score>* lst, int score);
    // The per-character filter of the name field: the character itself, or 0 to refuse it.
    static char32_t ValidateCharacter(char32_t c);
    bool ValidateName(const std::string& name) const;
    // The name entry's submit: uploads the score that opened the entry under the typed name.
    void UploadScore();
    // The name entry's other way out: closes it without uploading.
    void CloseNameEntry();
    // The menu's leaderboard button: shows the leaderboard panel.
    void OpenLeaderboard();
    // The leaderboard panel's close control.
    void CloseLeaderboard();

    // The score the open name entry would upload; empty while no entry is open.
    std::optional<int> pendingUpload() const { return entryScore_; }
    // A name as the field would take it: refused characters dropped, cut at the limit.
    std::string FieldName(const std::string& name) const;

  private:
    void AnswerCheck(const MyEvent* request, const std::vector<Score>* lst, int score);

    std::optional<int> entryScore_;
    std::vector<std::shared_ptr<MyEvent>> pendingChecks_;
};

}  // namespace Nembra::OrvDigital
