// libpulse's threaded main loop: callbacks run on its thread; Start and Stop take its lock.
#include "platform/device/SoundServerVolume.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace engine {

// Follows the volume of the server's default output and publishes it as a percentage in percent_.
// Once the context is ready, OnState subscribes to changes and asks for a first reading; OnSink
// stores it, and each later event makes OnEvent ask again. Start runs on the caller's thread and
// learns the outcome only through percent_ and failed_, where -1 means that no reading has come
// yet. Stop undoes whatever part of Start was reached, so the failure paths use it too.
struct SoundServerVolume::Pulse {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    SoundServerVolume* owner = nullptr;

    static void OnState(pa_context* context, void* user) {
        auto* self = static_cast<Pulse*>(user);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                // Set before subscribing, so that no event can arrive without a handler.
                pa_context_set_subscribe_callback(context, OnEvent, user);
                pa_operation_unref(
                    pa_context_subscribe(context,
                                         static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                             PA_SUBSCRIPTION_MASK_SERVER),
                                         nullptr, nullptr));
                // The subscription reports only later changes; without this request Start would
                // wait for a volume that nobody moves.
                self->RequestDefaultSink();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                self->owner->failed_.store(true);
                break;
            default:
                break;
        }
    }

    // A sink changed, or the server's default sink did: read the default one again.
    static void OnEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* user) {
        static_cast<Pulse*>(user)->RequestDefaultSink();
    }

    static void OnSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
        // A lookup ends with a call that carries no sink: eol is positive at the end of the list
        // and negative on error. The last reading then stays.
        if (eol != 0 || !info) return;
        static_cast<Pulse*>(user)->owner->percent_.store(
            PercentOf(pa_cvolume_avg(&info->volume), info->mute != 0), std::memory_order_relaxed);
    }

    void RequestDefaultSink() {
        if (pa_operation* op = pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@", OnSink, this))
            pa_operation_unref(op);
    }
};

bool SoundServerVolume::ServerLikely() {
    if (const char* named = std::getenv("PULSE_SERVER"); named && *named) return true;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (!run || !*run) return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(run) / "pulse" / "native", ec);
}

// Half of nominal, 32768 of 65536, gives 50; 98304 would be 150 and is capped at 100.
int SoundServerVolume::PercentOf(uint32_t average, bool muted) {
    if (muted) return 0;
    const double percent = std::round(100.0 * static_cast<double>(average) / PA_VOLUME_NORM);
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

bool SoundServerVolume::Start(const char* server, int timeoutMs, std::string* error) {
    Stop();
    // Cleared before the new thread exists, since a reading or failure left from an earlier run
    // would end the wait below at once.
    percent_.store(-1);
    failed_.store(false);
    pulse_ = new Pulse;
    pulse_->owner = this;
    pulse_->loop = pa_threaded_mainloop_new();
    // The reason is a finished string before Stop frees the context that some of the messages are
    // read from.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Stop();
        return false;
    };
    if (!pulse_->loop) return fail("no sound server main loop");
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tumbleguard");
    pulse_->context =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(pulse_->loop), "Tumbleguard", props);
    pa_proplist_free(props);
    if (!pulse_->context) return fail("no sound server context");
    // The loop's thread is not running yet, so the context can be set up here without the lock.
    pa_context_set_state_callback(pulse_->context, Pulse::OnState, pulse_);
    // Never start a server of our own: the player's is the one whose volume matters.
    if (pa_context_connect(pulse_->context, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(pulse_->context)));
    if (pa_threaded_mainloop_start(pulse_->loop) < 0) return fail("the sound server thread did not start");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (percent_.load() < 0 && !failed_.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Looked at before failed_, so a reading that came just ahead of a failure or the deadline
    // still counts.
    if (percent_.load() >= 0) return true;
    if (failed_.load()) {
        // From here the context is shared with the running loop thread, and the text is copied
        // before the lock is released.
        pa_threaded_mainloop_lock(pulse_->loop);
        const std::string why = pa_strerror(pa_context_errno(pulse_->context));
        pa_threaded_mainloop_unlock(pulse_->loop);
        return fail("no sound server: " + why);
    }
    return fail("the sound server did not answer within " + std::to_string(timeoutMs) + " ms");
}

void SoundServerVolume::Stop() {
    if (!pulse_) return;
    if (pulse_->loop) {
        if (pulse_->context) {
            pa_threaded_mainloop_lock(pulse_->loop);
            // Detached first, because disconnecting ends in the terminated state, which OnState
            // would record as a failure.
            pa_context_set_state_callback(pulse_->context, nullptr, nullptr);
            pa_context_set_subscribe_callback(pulse_->context, nullptr, nullptr);
            pa_context_disconnect(pulse_->context);
            pa_context_unref(pulse_->context);
            pa_threaded_mainloop_unlock(pulse_->loop);
        }
        // Called with the lock released: it waits for the loop's thread, which needs that lock to
        // finish. Only afterwards can pulse_, the callbacks' user data, be deleted.
        pa_threaded_mainloop_stop(pulse_->loop);
        pa_threaded_mainloop_free(pulse_->loop);
    }
    delete pulse_;
    pulse_ = nullptr;
}

}  // namespace engine
