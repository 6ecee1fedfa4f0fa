// The sound server's (PulseAudio, or PipeWire's pulse service) default output volume, read and
// never written. A thread of libpulse's own follows the default sink's changes and keeps the
// latest reading in an atomic, so the frame reads it without waiting on the server.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

class SoundServerVolume {
  public:
    SoundServerVolume() = default;
    SoundServerVolume(const SoundServerVolume&) = delete;
    SoundServerVolume& operator=(const SoundServerVolume&) = delete;
    ~SoundServerVolume() { Stop(); }

    // Whether a server is worth asking: one is named ($PULSE_SERVER) or its socket is in
    // $XDG_RUNTIME_DIR. Saves the connection attempt where there plainly is none.
    static bool ServerLikely();
    // Connects (server: null for the default one) and waits up to timeoutMs for the first
    // reading. False, with *error saying why and nothing left running, when there is none.
    bool Start(const char* server, int timeoutMs, std::string* error);
    void Stop();

    // The latest reading in percent of the nominal level (0..100), or -1 before the first.
    int percent() const { return percent_.load(std::memory_order_relaxed); }
    // A volume average in the server's units to percent of its nominal level, rounded as mixers
    // show it; boosts past nominal count as 100, a muted output as 0.
    static int PercentOf(uint32_t average, bool muted);

  private:
    struct Pulse;  // the libpulse objects and callbacks, kept out of this header

    Pulse* pulse_ = nullptr;
    std::atomic<int> percent_{-1};
    std::atomic<bool> failed_{false};
};

}  // namespace engine
