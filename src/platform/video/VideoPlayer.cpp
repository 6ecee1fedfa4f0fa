// Video streams on libmpv. Each open stream is one mpv core (its own demuxer, decoder, cache and
// audio threads). The main thread never waits on a core: commands and property writes are
// asynchronous, state comes in as observed-property events drained without waiting once a frame,
// and a closed core is destroyed on a thread of its own, since mpv_terminate_destroy waits for the
// core's threads to end.
#include "platform/video/VideoPlayer.h"

#include <mpv/client.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/net/Http.h"
#include "platform/video/IVideoOutput.h"

namespace engine {
namespace {

// Read-ahead the demuxer may hold per stream; an ad needs seconds, not the whole file.
constexpr const char* kVideoCacheBytes = "32MiB";
constexpr const char* kVideoBackBytes = "2MiB";
constexpr const char* kVideoNetworkTimeoutSeconds = "10";
constexpr size_t kVideoMaxErrorText = 512;

// reply_userdata of the observed properties and of the one asynchronous read.
enum VideoReply : uint64_t { kVideoTimePos = 1, kVideoDuration, kVideoWidth, kVideoHeight, kVideoTrack };

// The thread that makes and destroys cores, away from the frame: mpv_initialize starts the core's
// threads and mpv_terminate_destroy waits for them to end, each several milliseconds. Jobs run in
// the order posted; a job is told when the process is going, so it makes nothing new then.
class VideoCoreThread {
  public:
    using Job = std::function<void(bool exiting)>;

    // Never destroyed: a player may close from a static destructor, after this would be. At
    // exit it finishes its queue and stops; jobs posted after that run on the caller's thread.
    static VideoCoreThread& Instance() {
        static VideoCoreThread* thread = [] {
            auto* t = new VideoCoreThread;
            std::atexit([] { Instance().Stop(); });
            return t;
        }();
        return *thread;
    }

    void Post(Job job) {
        {
            std::unique_lock lock(mutex_);
            if (stopped_) {
                lock.unlock();
                job(true);
                return;
            }
            queue_.push_back(std::move(job));
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

  private:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            exiting_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return exiting_ || !queue_.empty(); });
            if (queue_.empty()) return;  // exiting, and every core is gone
            Job job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            const bool exiting = exiting_;
            lock.unlock();
            job(exiting);
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::thread thread_;
    bool busy_ = false;
    bool exiting_ = false;
    bool stopped_ = false;
};

void VideoDestroyLater(mpv_handle* handle) {
    VideoCoreThread::Instance().Post([handle](bool) { mpv_terminate_destroy(handle); });
}

// Never destroyed either, for players that go in static destructors.
std::vector<VideoPlayer*>& VideoPlayers() {
    static auto* players = new std::vector<VideoPlayer*>();
    return *players;
}

int videoOpenStreams = 0;
IVideoOutput* videoOutput = nullptr;

bool VideoStartsWith(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Only http(s): the URL comes from an ad server, and mpv would otherwise open local files,
// devices and its own protocols (edl://, av://, ...) just as readily.
bool VideoUrlAcceptable(const std::string& url, std::string& error) {
    if (url.empty()) {
        error = "no video URL";
        return false;
    }
    if (url.size() > VideoPlayer::kMaxUrlBytes) {
        error = "video URL longer than " + std::to_string(VideoPlayer::kMaxUrlBytes) + " bytes";
        return false;
    }
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            error = "video URL with spaces or control characters";
            return false;
        }
    if (!VideoStartsWith(url, "http://") && !VideoStartsWith(url, "https://")) {
        error = "video URL is not http or https: " + url.substr(0, 64);
        return false;
    }
    return true;
}

float VideoVolumePercent(float volume) {
    return std::isnan(volume) ? 0.f : std::clamp(volume, 0.f, 1.f) * 100.f;
}

// Options that must hold before the core starts. False names the first one refused.
// A core to be made on the core thread: what it is made with, then what came of it.
struct VideoCoreStart {
    std::string url, caFile, userAgent;
    float volumePercent = 100.f;
    bool picture = false, sound = false;

    std::mutex mutex;  // guards the rest
    bool done = false;
    bool abandoned = false;  // closed before it was made: the core thread destroys it
    mpv_handle* handle = nullptr;
    std::string error;
};

// Options that must hold before the core starts. False names the first one refused.
bool VideoConfigure(mpv_handle* h, const VideoCoreStart& start, std::string& error) {
    const bool picture = start.picture;
    const std::string percent = std::to_string(start.volumePercent);
    const std::pair<const char*, std::string> options[] = {
        // Nothing of the user's mpv setup, no scripts (ytdl would run a downloader), no input.
        {"config", "no"},
        {"terminal", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"resume-playback", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"audio-display", "no"},
        // What the remote file may pull in besides itself: nothing local.
        {"load-unsafe-playlists", "no"},
        {"access-references", "no"},
        {"idle", "yes"},
        {"keep-open", "no"},
        {"hwdec", "no"},
        {"vo", picture ? "libmpv" : "null"},
        {"ao", start.sound ? "" : "null"},
        // A machine whose sound output cannot be opened still plays the picture, silently.
        {"audio-fallback-to-null", "yes"},
        // The renderer draws a frame when it is ready and never waits for its display time.
        {"video-timing-offset", "0"},
        {"cache", "yes"},
        {"demuxer-max-bytes", kVideoCacheBytes},
        {"demuxer-max-back-bytes", kVideoBackBytes},
        {"network-timeout", kVideoNetworkTimeoutSeconds},
        {"user-agent", start.userAgent},
        {"tls-verify", "yes"},
        {"tls-ca-file", start.caFile},
        {"volume-max", "100"},
        {"volume", percent},
    };
    // The window's picture is drawn on the main thread within its frame: the plainest scaling.
    const std::pair<const char*, const char*> pictureOptions[] = {
        {"scale", "bilinear"},         {"dscale", "bilinear"},
        {"cscale", "bilinear"},        {"dither-depth", "no"},
        {"correct-downscaling", "no"}, {"linear-downscaling", "no"},
        {"sigmoid-upscaling", "no"},   {"deband", "no"},
        {"hdr-compute-peak", "no"},
    };
    if (picture)
        for (const auto& [name, value] : pictureOptions)
            mpv_set_option_string(h, name, value);  // one refused costs drawing time, nothing else
    for (const auto& [name, value] : options) {
        if (std::string(name) == "ao" && value.empty()) continue;  // mpv's own choice of device
        if (std::string(name) == "tls-ca-file" && value.empty()) continue;
        if (mpv_set_option_string(h, name, value.c_str()) < 0) {
            error = std::string("the media engine refused its option ") + name;
            return false;
        }
    }
    return true;
}

// On the core thread: the core, configured, started and observed, or the reason it is not.
void VideoCoreMake(VideoCoreStart& start, bool exiting) {
    std::string error;
    mpv_handle* h = exiting ? nullptr : mpv_create();
    if (!h) {
        error = "the media engine could not start";
    } else if (!VideoConfigure(h, start, error) || mpv_initialize(h) < 0) {
        if (error.empty()) error = "the media engine could not start";
        mpv_terminate_destroy(h);
        h = nullptr;
    } else {
        mpv_request_log_messages(h, "warn");
        mpv_observe_property(h, kVideoTimePos, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(h, kVideoDuration, "duration", MPV_FORMAT_DOUBLE);
        mpv_observe_property(h, kVideoWidth, "width", MPV_FORMAT_INT64);
        mpv_observe_property(h, kVideoHeight, "height", MPV_FORMAT_INT64);
    }
    bool abandoned = false;
    {
        std::lock_guard lock(start.mutex);
        abandoned = start.abandoned;
        if (!abandoned) {
            start.handle = h;
            start.error = error;
        }
        start.done = true;
    }
    if (abandoned && h) mpv_terminate_destroy(h);
}

}  // namespace

struct VideoPlayer::Session {
    std::shared_ptr<VideoCoreStart> start;  // until the core is made and its file asked for
    mpv_handle* handle = nullptr;
    VideoSurface surface;
    IVideoOutput* output = nullptr;  // the output it is attached to, if any
    bool started = false;            // playback began: the first restart after loading
    float sentVolume = -1.f;
    std::string lastError;  // the core's last error line: the reason given when it fails
};

VideoPlayer::VideoPlayer() {
    VideoPlayers().push_back(this);
}

VideoPlayer::~VideoPlayer() {
    Close();
    auto& players = VideoPlayers();
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

void VideoPlayer::OnEnable() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() {
    Stop();
}

void VideoPlayer::Play() {
    if (session_) {
        if (paused_) {
            paused_ = false;
            int no = 0;
            if (session_->handle) mpv_set_property_async(session_->handle, 0, "pause", MPV_FORMAT_FLAG, &no);
        }
        return;
    }
    time_ = length_ = 0.0;
    width_ = height_ = 0;
    paused_ = false;
    std::string error;
    if (!Open(error)) pendingError_ = error.empty() ? "the video could not be opened" : error;
}

void VideoPlayer::Pause() {
    if (!session_ || paused_) return;
    paused_ = true;
    int yes = 1;
    if (session_->handle) mpv_set_property_async(session_->handle, 0, "pause", MPV_FORMAT_FLAG, &yes);
}

void VideoPlayer::Stop() {
    Close();
    time_ = length_ = 0.0;
    width_ = height_ = 0;
    paused_ = false;
}

bool VideoPlayer::isPlaying() const {
    return session_ && session_->started && !paused_;
}
bool VideoPlayer::isPaused() const {
    return session_ && paused_;
}
bool VideoPlayer::isOpen() const {
    return session_ != nullptr;
}
double VideoPlayer::time() const {
    return time_;
}
double VideoPlayer::length() const {
    return length_;
}
int VideoPlayer::videoWidth() const {
    return width_;
}
int VideoPlayer::videoHeight() const {
    return height_;
}

bool VideoPlayer::AnyOpen() {
    return videoOpenStreams > 0;
}

bool VideoPlayer::Open(std::string& error) {
    if (!VideoUrlAcceptable(url, error)) return false;
    if (videoOpenStreams >= kMaxOpenStreams) {
        error = "too many video streams open (at most " + std::to_string(kMaxOpenStreams) + ")";
        return false;
    }
    auto start = std::make_shared<VideoCoreStart>();
    start->url = url;
    start->caFile = caFile.empty() ? Http::Settings().caFile : caFile;
    start->userAgent = Http::Settings().userAgent;
    start->volumePercent = VideoVolumePercent(volume);
    start->picture = videoOutput != nullptr;
    // Sound where the game has a sound device: without one, mpv would only probe for it noisily.
    start->sound = start->picture && !AudioSystem::nullDevice();
    VideoCoreThread::Instance().Post([start](bool exiting) { VideoCoreMake(*start, exiting); });
    session_ = std::make_unique<Session>();
    session_->sentVolume = start->volumePercent;
    session_->start = std::move(start);
    ++videoOpenStreams;
    return true;
}

bool VideoPlayer::TakeCore(std::string& failure) {
    Session& s = *session_;
    {
        std::lock_guard lock(s.start->mutex);
        if (!s.start->done) return false;
        if (!s.start->handle) {
            failure = s.start->error;
            return false;
        }
        s.handle = std::exchange(s.start->handle, nullptr);
    }
    const std::shared_ptr<VideoCoreStart> start = std::move(s.start);
    if (start->picture) {
        // The picture's context must exist before the file loads, or mpv opens a window of its own.
        s.surface.handle = s.handle;
        s.surface.target = targetTexture;
        if (videoOutput && videoOutput->Attach(s.surface)) {
            s.output = videoOutput;
        } else {
            Log::Warning("video: no picture for " + start->url + "; it plays without one");
            mpv_set_option_string(s.handle, "vo", "null");
        }
    }
    if (paused_) {
        int yes = 1;
        mpv_set_property_async(s.handle, 0, "pause", MPV_FORMAT_FLAG, &yes);
    }
    const char* command[] = {"loadfile", start->url.c_str(), nullptr};
    if (mpv_command_async(s.handle, 0, command) < 0) {
        failure = "the media engine refused the video URL";
        return false;
    }
    return true;
}

void VideoPlayer::Close() {
    if (!session_) return;
    std::unique_ptr<Session> session = std::move(session_);
    --videoOpenStreams;
    mpv_handle* handle = session->handle;
    if (session->start) {
        std::lock_guard lock(session->start->mutex);
        if (session->start->done)
            handle = std::exchange(session->start->handle, nullptr);
        else
            session->start->abandoned = true;
    }
    // The picture's context goes first, on this (the GL) thread, while its core still lives.
    if (session->output) session->output->Detach(session->surface);
    if (handle) VideoDestroyLater(handle);
}

void VideoPlayer::ApplyVolume() {
    const float percent = VideoVolumePercent(volume);
    if (percent == session_->sentVolume) return;
    session_->sentVolume = percent;
    double value = percent;
    mpv_set_property_async(session_->handle, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void VideoPlayer::Poll() {
    if (!pendingError_.empty()) {
        const std::string error = std::move(pendingError_);
        pendingError_.clear();
        errorReceived.Invoke(error);
        return;
    }
    if (!session_) return;
    Session& s = *session_;
    bool ended = false;
    std::string failure;
    if (s.start && !TakeCore(failure)) {
        if (failure.empty()) return;  // still being made
        Stop();
        errorReceived.Invoke(failure);
        return;
    }
    ApplyVolume();
    s.surface.target = targetTexture;
    while (!ended && failure.empty()) {
        mpv_event* e = mpv_wait_event(s.handle, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        switch (e->event_id) {
            case MPV_EVENT_LOG_MESSAGE: {
                const auto* m = static_cast<const mpv_event_log_message*>(e->data);
                std::string text = std::string(m->prefix) + ": " + m->text;
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                s.lastError = text.substr(0, kVideoMaxErrorText);
                break;
            }
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* p = static_cast<const mpv_event_property*>(e->data);
                if (p->format == MPV_FORMAT_DOUBLE) {
                    const double v = *static_cast<const double*>(p->data);
                    if (!std::isfinite(v)) break;
                    if (e->reply_userdata == kVideoTimePos) time_ = std::max(v, 0.0);
                    if (e->reply_userdata == kVideoDuration) length_ = std::max(v, 0.0);
                } else if (p->format == MPV_FORMAT_INT64) {
                    const int64_t v = *static_cast<const int64_t*>(p->data);
                    const int side = static_cast<int>(std::clamp<int64_t>(v, 0, RenderTexture::kMaxSide * 4));
                    if (e->reply_userdata == kVideoWidth) width_ = side;
                    if (e->reply_userdata == kVideoHeight) height_ = side;
                }
                break;
            }
            case MPV_EVENT_FILE_LOADED:
                // Whether a video track was chosen; the answer comes as a reply event.
                mpv_get_property_async(s.handle, kVideoTrack, "current-tracks/video/id", MPV_FORMAT_INT64);
                break;
            case MPV_EVENT_GET_PROPERTY_REPLY:
                if (e->reply_userdata == kVideoTrack && e->error < 0) failure = "the stream has no video";
                break;
            case MPV_EVENT_PLAYBACK_RESTART:
                s.started = true;
                break;
            case MPV_EVENT_COMMAND_REPLY:
                if (e->error < 0)
                    failure = std::string("the video could not be loaded: ") + mpv_error_string(e->error);
                break;
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(e->data);
                if (end->reason == MPV_END_FILE_REASON_EOF) {
                    ended = true;
                } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    failure = mpv_error_string(end->error);
                    if (!s.lastError.empty()) failure += " (" + s.lastError + ")";
                } else if (end->reason != MPV_END_FILE_REASON_REDIRECT) {
                    failure = "the video stopped";
                }
                break;
            }
            case MPV_EVENT_SHUTDOWN:
                failure = "the media engine shut down";
                break;
            default:
                break;
        }
    }
    s.surface.videoWidth = width_;
    s.surface.videoHeight = height_;
    if (ended) {
        Close();
        paused_ = false;
        if (length_ > 0.0) time_ = length_;  // the last frame's time falls short of the end by its length
        loopPointReached.Invoke();
    } else if (!failure.empty()) {
        Stop();
        errorReceived.Invoke(failure);
    }
}

void VideoPlayer::PollAll() {
    // Handlers may stop, start or destroy any player, so the walk is over handles.
    std::vector<Ref<VideoPlayer>> due;
    for (VideoPlayer* p : VideoPlayers())
        if (p->session_ || !p->pendingError_.empty()) due.emplace_back(p);
    for (const Ref<VideoPlayer>& ref : due)
        if (VideoPlayer* p = ref.Get()) p->Poll();
}

void VideoPlayer::SetOutput(IVideoOutput* output) {
    if (output == videoOutput) return;
    for (VideoPlayer* p : VideoPlayers()) {
        if (!p->session_ || !p->session_->output) continue;
        p->session_->output->Detach(p->session_->surface);
        p->session_->output = nullptr;
    }
    videoOutput = output;
}

void VideoPlayer::FinishTeardown() {
    VideoCoreThread::Instance().WaitIdle();
}

}  // namespace engine
