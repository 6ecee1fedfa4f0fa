// An ad network for tests: per format a queue of answers, then a standing mode, each answered on
// the SDK's next frame like a real network's. The test keeps a handle on the script and the
// counts after the SDK took the network.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/IAdNetwork.h"
#include "platform/ads/MobileAds.h"

namespace engine::test {

// Answers the SDK's initialization and ad loads from a script held in a State that the test and
// the network share. Load counts the request, takes the format's next queued answer or its
// standing mode, builds the ad data and posts the callback through MobileAds::Post. CancelAll
// raises the shared generation, and a posted callback is passed on just when the generation it
// captured is still the current one. Reports are recorded in the State for the test to read.
class ScriptedAdNetwork : public IAdNetwork {
  public:
    enum class Answer { Fill, NoFill, Error, ShowError, LateReward };

    struct Script {
        std::deque<Answer> queue;  // used first, one per load
        Answer mode = Answer::Fill;
    };
    struct State {
        std::map<AdFormat, Script> scripts;
        std::map<AdFormat, int> loads;
        std::vector<std::pair<std::string, AdReportKind>> reports;  // (unit, kind)
        bool ready = true;
        double expiresInSeconds = 3600;
        float rewardSeconds = 2.f;
        uint64_t generation = 0;  // CancelAll drops the answers of older ones
        int served = 0;

        // Creates the script on first use, with an empty queue and Fill as its mode.
        Script& operator[](AdFormat format) { return scripts[format]; }
        int Loads(AdFormat format) const {
            // Looking up with find adds no entry for a format that was not loaded yet.
            auto it = loads.find(format);
            return it == loads.end() ? 0 : it->second;
        }
    };

    explicit ScriptedAdNetwork(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Makes a network, hands it to the SDK and returns its script.
    static std::shared_ptr<State> Install() {
        auto state = std::make_shared<State>();
        MobileAds::UseNetwork(std::make_unique<ScriptedAdNetwork>(state));
        return state;
    }

    void Initialize(std::function<void(bool ready, const std::string& message)> done) override {
        // The posted callback holds the state and not this, so it does not depend on the network
        // still existing when it runs.
        auto state = state_;
        const uint64_t generation = state->generation;
        MobileAds::Post([state, generation, done] {
            // ready is read when the callback runs, so a change made after Initialize was called
            // still counts.
            if (state->generation == generation)
                done(state->ready, state->ready ? "" : "scripted: not ready");
        });
    }

    void Load(const AdLoadQuery& query, std::function<void(const AdLoadAnswer&)> done) override {
        auto state = state_;
        ++state->loads[query.format];
        // The answer is fixed here, before posting: later script changes affect later loads, and a
        // cancelled load has still been counted and has used up its queue entry.
        const AdLoadAnswer answer = Make(query.format, Next(query.format));
        const uint64_t generation = state->generation;
        MobileAds::Post([state, generation, done, answer] {
            if (state->generation == generation) done(answer);
        });
    }

    void Report(const std::string&, const std::string& unitId, AdReportKind kind) override {
        state_->reports.emplace_back(unitId, kind);
    }

    void CancelAll() override { ++state_->generation; }

  private:
    Answer Next(AdFormat format) {
        Script& script = state_->scripts[format];
        if (script.queue.empty()) return script.mode;
        const Answer next = script.queue.front();
        script.queue.pop_front();
        return next;
    }

    AdLoadAnswer Make(AdFormat format, Answer kind) {
        AdLoadAnswer answer;
        switch (kind) {
            case Answer::NoFill:
                answer.result = AdLoadAnswer::Result::NoFill;
                return answer;
            case Answer::Error:
                answer.result = AdLoadAnswer::Result::Error;
                answer.message = std::string("scripted ") + AdFormatName(format) + " error";
                return answer;
            // These three all fill; ShowError and LateReward differ just in the fields set at the
            // end.
            case Answer::Fill:
            case Answer::ShowError:
            case Answer::LateReward:
                break;
        }
        answer.result = AdLoadAnswer::Result::Fill;
        // The number runs across formats and counts fills alone: a fill, a NoFill and another fill
        // give 1 and 2.
        answer.adId = std::string(AdFormatName(format)) + "-" + std::to_string(++state_->served);
        answer.creative.headline = "Scripted ad";
        answer.creative.seconds = state_->rewardSeconds;
        answer.reward = Reward{"coins", 10};
        answer.paid = AdValue{"USD", 1500};
        answer.expiresInSeconds = state_->expiresInSeconds;
        if (kind == Answer::ShowError) answer.showError = "scripted show error";
        answer.rewardAfterClose = kind == Answer::LateReward;
        return answer;
    }

    std::shared_ptr<State> state_;
};

}  // namespace engine::test
