// Score eligibility: each check remembers its own score and compares it when its online top
// list arrives from the backend client; a qualifying score opens the name entry, and the submit
// uploads that very score.
#include "services/leaderboard/CheckScoreEligibility.h"

#include <algorithm>
#include <limits>

#include "core/ServiceRequests.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Utf8.h"
#include "services/backend/API_Manager.h"
#include "services/leaderboard/NameText.h"

namespace Nembra::OrvDigital {

void CheckScoreEligibility::Awake() {
    if (instance && instance.Get() != this) {
        engine::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    Quillo::ServiceRequests::scoreReached.Add(this, &CheckScoreEligibility::NowCheck);
    Quillo::ServiceRequests::leaderboardRequested.Add(this, &CheckScoreEligibility::OpenLeaderboard);
}

void CheckScoreEligibility::OnEnable() {
    if (instance.Get() != this) return;
    if (engine::TextInput* input = nameinput.Get()) {
        const std::string saved = engine::PlayerPrefs::GetString(KEY_SAVED_NAME, "");
        // The saved file can be edited by hand: the name goes through the field's own rules.
        if (!saved.empty()) input->SetTextWithoutNotify(FieldName(saved));
    }
    if (CheckOnLoad) NowCheck(0);
}

void CheckScoreEligibility::Start() {
    engine::TextInput* input = nameinput.Get();
    if (!input) return;
    input->characterLimit = std::max(0, charMax);
    input->onValidateInput = [](const std::string&, int, char32_t c) { return ValidateCharacter(c); };
}

void CheckScoreEligibility::OnDestroy() {
    Quillo::ServiceRequests::scoreReached.Remove(this, &CheckScoreEligibility::NowCheck);
    Quillo::ServiceRequests::leaderboardRequested.Remove(this, &CheckScoreEligibility::OpenLeaderboard);
    if (instance.Get() == this) instance = nullptr;
}

void CheckScoreEligibility::OpenLeaderboard() {
    if (engine::GameObject* panel = PanelLeaderboard.Get()) panel->SetActive(true);
}

void CheckScoreEligibility::CloseLeaderboard() {
    if (engine::GameObject* panel = PanelLeaderboard.Get()) panel->SetActive(false);
}

void CheckScoreEligibility::NowCheck(int score) {
    engine::Log::Info("checking score eligibility");
    maxscored = score;
    auto request = std::make_shared<MyEvent>();
    const engine::Ref<CheckScoreEligibility> self(this);
    const MyEvent* key = request.get();
    request->Connect([self, key, score](const std::vector<Score>* lst) {
        if (CheckScoreEligibility* check = self.Get()) check->AnswerCheck(key, lst, score);
    });
    if (pendingChecks_.size() >= kMaxPendingChecks) pendingChecks_.erase(pendingChecks_.begin());
    pendingChecks_.push_back(request);
    API_Manager::LoadTopScoreList(request);
}

void CheckScoreEligibility::AnswerCheck(const MyEvent* request, const std::vector<Score>* lst, int score) {
    // The client holds its own reference while it raises the event, so it may go from here.
    std::erase_if(pendingChecks_,
                  [request](const std::shared_ptr<MyEvent>& e) { return e.get() == request; });
    CheckEligibility(lst, score);
}

void CheckScoreEligibility::CheckEligibility(const std::vector<Score>* lst, int score) {
    if (!lst) return;  // no list: nothing is known, so nothing is stored
    int threshold = 0;
    if (!lst->empty()) {
        threshold = std::numeric_limits<int>::max();
        for (const Score& s : *lst) threshold = std::min<int>(threshold, s.score);
    }
    engine::Log::Info("maxscored : " + std::to_string(score));
    if (score < 1 || score <= engine::PlayerPrefs::GetInt(KEY_MAX_SCORE, 0)) return;
    engine::PlayerPrefs::SetInt(KEY_MAX_SCORE, score);
    if (threshold >= score) return;
    entryScore_ = score;
    if (engine::GameObject* entry = EnterName.Get()) entry->SetActive(true);
    // Ready for typing at once, as a text box that pops up should be.
    if (engine::TextInput* input = nameinput.Get()) input->ActivateInputField();
}

char32_t CheckScoreEligibility::ValidateCharacter(char32_t c) {
    if (c == U'@' || c == U'.' || NameText::IsLetterOrDigit(c)) return c;
    return 0;
}

bool CheckScoreEligibility::ValidateName(const std::string& name) const {
    if (name.empty()) return false;
    const int length = NameText::Utf16Length(name);
    return length >= charMin && length <= charMax;
}

std::string CheckScoreEligibility::FieldName(const std::string& name) const {
    std::string out;
    int count = 0;
    for (char32_t c : engine::Utf8::Decode(name)) {
        if (charMax > 0 && count >= charMax) break;
        if (ValidateCharacter(c) == 0) continue;
        engine::Utf8::Append(out, c);
        ++count;
    }
    return out;
}

void CheckScoreEligibility::UploadScore() {
    // Only an entry a qualifying check opened has a score to send; a second press has none.
    if (!entryScore_) return;
    const engine::TextInput* input = nameinput.Get();
    if (!input) return;
    const std::string name = input->text();
    // The field keeps to the upper limit; a name too short leaves the panel open for more.
    if (name.empty() || NameText::Utf16Length(name) < charMin) return;
    API_Manager::UploadScore(name, static_cast<double>(*entryScore_));
    engine::PlayerPrefs::SetString(KEY_SAVED_NAME, name);
    CloseNameEntry();
}

void CheckScoreEligibility::CloseNameEntry() {
    entryScore_.reset();
    if (engine::GameObject* entry = EnterName.Get()) entry->SetActive(false);
}

}  // namespace Nembra::OrvDigital
