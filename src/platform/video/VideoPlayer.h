// Streams a video from an http(s) URL into a render texture, with its own sound. It starts
// when its object is enabled (playOnAwake) or on Play, and stops when disabled. Headless the
// stream still plays, with no picture or sound output, so position, length and playing state
// behave as in the window. State is what the media engine last reported, polled once a frame
// on the main thread; reading it never waits on the media engine. Game code never sees mpv.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/render/RenderTexture.h"

namespace engine {

class IVideoOutput;

class VideoPlayer final : public Component {
  public:
    std::string url;
    std::shared_ptr<RenderTexture> targetTexture;  // where the picture goes (window only)
    bool playOnAwake = true;
    float volume = 1.f;  // 0..1, of the video's own sound; the listener's volume does not apply
    // Certificate authorities for https URLs; empty: the engine HTTP client's setting.
    std::string caFile;

    // Opens url from its start, or continues after Pause.
    void Play();
    void Pause();
    // Closes the stream; position and length go back to 0.
    void Stop();

    // Playback is running: opened, not paused, not at its end.
    bool isPlaying() const;
    bool isPaused() const;
    // A stream is open or opening (from Play until Stop, an error or its end).
    bool isOpen() const;
    double time() const;    // seconds into the video, as last reported
    double length() const;  // seconds; 0 until known
    int videoWidth() const;
    int videoHeight() const;

    // The stream could not be opened or failed while playing (with the media engine's reason).
    Event<const std::string&> errorReceived;
    // Playback reached the end.
    Event<> loopPointReached;

    // Any player has a stream open: the headless loop paces its steps to the wall clock then,
    // so the game's real seconds and the stream's agree.
    static bool AnyOpen();
    // Brings every player's state up to date from its media engine (once a frame, Input phase).
    static void PollAll();

    // Where pictures go (the window's renderer); null: none (headless). Streams open at the
    // change lose their picture and play on; streams opened later use the new output.
    static void SetOutput(IVideoOutput* output);
    // Waits until every media engine asked for is made and every closed one is gone (both on a
    // thread of their own, so neither holds up a frame): tests, benchmarks.
    static void FinishTeardown();

    // At most this many streams are open at once; another one fails with errorReceived.
    static constexpr int kMaxOpenStreams = 4;
    // Longer URLs are refused.
    static constexpr size_t kMaxUrlBytes = 8192;

    VideoPlayer();
    ~VideoPlayer() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Session;
    bool Open(std::string& error);
    // Once the core made for Open is there: attaches the picture and loads the file. False while
    // it is still being made, or with the reason it could not be.
    bool TakeCore(std::string& failure);
    void Close();
    void Poll();
    void ApplyVolume();

    std::unique_ptr<Session> session_;
    std::string pendingError_;  // a refused Play, told on the next poll like any other error
    double time_ = 0.0;
    double length_ = 0.0;
    int width_ = 0;
    int height_ = 0;
    bool paused_ = false;
};

}  // namespace engine
