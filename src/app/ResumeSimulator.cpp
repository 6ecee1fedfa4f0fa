/*
 * Fires each scheduled pause and resume once, in list order, so times must ascend; one late call
 * catches up on several due times.
 */
#include "app/ResumeSimulator.h"

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace tumbleguard {

void ResumeSimulator::BeforeStep(double runSeconds) {
    while (next_ < at_.size() && runSeconds >= at_[next_]) {
        engine::Log::Info("simulated background and return at " + std::to_string(at_[next_]) + " s");
        engine::Application::SetPaused(true);
        engine::Application::SetPaused(false);
        ++next_;
    }
}

}  // namespace tumbleguard
