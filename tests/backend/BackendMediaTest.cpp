// The ads' media folder across starts: made once (also by backends sharing it), never left half
// made by a failed, killed or stopped ffmpeg, and a missing ffmpeg costs the media only.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "backend/BackendClient.h"
#include "support/ScopedTempDir.h"

using engine::test::BackendOptions;
using engine::test::BackendProcess;
using engine::test::ClientFor;
using engine::test::ScopedTempDir;

namespace {

constexpr const char* kVideo = "test_video.mp4";
constexpr const char* kAudio = "test_audio.mp3";
constexpr const char* kMadeLine = "backend media made name=";
constexpr int kMakingTimeoutSeconds = 60;

BackendProcess::Options MediaOptions(const std::filesystem::path& mediaDir, const std::string& ffmpeg = {}) {
    auto options = BackendOptions(true);
    options.mediaDir = mediaDir;
    options.ffmpeg = ffmpeg;
    options.captureStderr = true;
    return options;
}

int MediaStatus(const BackendProcess& backend, const char* name) {
    auto client = ClientFor(backend);
    client->set_read_timeout(kMakingTimeoutSeconds);  // the answer waits while ffmpeg runs
    auto res = client->Get(std::string("/media/") + name);
    return res ? res->status : -1;
}

std::size_t CountLines(const BackendProcess& backend, const std::string& needle) {
    std::size_t count = 0;
    for (const auto& line : backend.Output()) count += line.find(needle) != std::string::npos;
    return count;
}

std::vector<std::string> TempFiles(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename());
    return names;
}

// A stand-in ffmpeg: writes part of its output file, notes its pid, then fails or hangs.
std::filesystem::path FakeFfmpeg(const std::filesystem::path& dir, const std::string& then) {
    const auto script = dir / "fake-ffmpeg";
    std::ofstream(script) << "#!/bin/sh\nfor a; do out=\"$a\"; done\nprintf partial > \"$out\"\necho $$ > '"
                          << (dir / "fake.pid").string() << "'\n"
                          << then << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

pid_t ReadPid(const std::filesystem::path& file) {
    std::ifstream in(file);
    pid_t pid = -1;
    in >> pid;
    return pid;
}

// The hanging stand-in's pid, once it runs; it is killed here if the backend failed to.
class FakeRun {
  public:
    explicit FakeRun(std::filesystem::path pidFile) : pid_file_(std::move(pidFile)) {}
    ~FakeRun() {
        if (pid_ > 0 && Alive(pid_)) kill(pid_, SIGKILL);
    }
    bool WaitStarted() {
        return WaitUntil([&] { return (pid_ = ReadPid(pid_file_)) > 0; });
    }
    bool WaitGone() {
        return WaitUntil([&] { return !Alive(pid_); }, std::chrono::seconds(3));
    }

  private:
    std::filesystem::path pid_file_;
    pid_t pid_ = -1;
};

}  // namespace

TEST(BackendMedia, MadeAtTheFirstStartOnlyAndServedFromTheFolderAfter) {
    ScopedTempDir dir("backend_media");
    const auto media = dir.Path() / "media";
    {
        BackendProcess backend(MediaOptions(media));
        ASSERT_TRUE(backend.started());
        EXPECT_EQ(MediaStatus(backend, kVideo), 200);  // waits while it is being made
        EXPECT_EQ(MediaStatus(backend, kAudio), 200);
        EXPECT_TRUE(WaitUntil([&] { return CountLines(backend, kMadeLine) == 2; }));
    }
    for (const char* name : {kVideo, kAudio}) EXPECT_GT(std::filesystem::file_size(media / name), 0u) << name;
    EXPECT_TRUE(TempFiles(media).empty());

    BackendProcess again(MediaOptions(media));
    ASSERT_TRUE(again.started());
    EXPECT_EQ(MediaStatus(again, kVideo), 200);
    EXPECT_EQ(CountLines(again, kMadeLine), 0u);
}

TEST(BackendMedia, BackendsSharingAFreshFolderMakeEachFileOnce) {
    ScopedTempDir dir("backend_media_shared");
    const auto media = dir.Path() / "media";
    BackendProcess first(MediaOptions(media)), second(MediaOptions(media));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    for (const auto* backend : {&first, &second})
        for (const char* name : {kVideo, kAudio}) EXPECT_EQ(MediaStatus(*backend, name), 200) << name;
    const auto made = [&] { return CountLines(first, kMadeLine) + CountLines(second, kMadeLine); };
    EXPECT_TRUE(WaitUntil([&] { return made() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a third would show by now
    EXPECT_EQ(made(), 2u);
}

TEST(BackendMedia, WithoutAWorkingFfmpegOnlyTheMediaAre404) {
    ScopedTempDir dir("backend_media_noffmpeg");
    const auto media = dir.Path() / "media";
    const struct {
        const char* label;
        std::string ffmpeg;
    } cases[] = {
        {"missing", (dir.Path() / "no-such-ffmpeg").string()},
        {"failing after a partial write", FakeFfmpeg(dir.Path(), "exit 1").string()},
    };
    for (const auto& c : cases) {
        BackendProcess backend(MediaOptions(media, c.ffmpeg));
        ASSERT_TRUE(backend.started()) << c.label;
        auto client = ClientFor(backend);
        auto res = client->Get("/media/test_video.mp4");
        ASSERT_TRUE(res) << c.label;
        EXPECT_EQ(res->status, 404) << c.label;
        EXPECT_TRUE(nlohmann::json::parse(res->body).contains("error")) << res->body;
        EXPECT_EQ(MediaStatus(backend, kAudio), 404) << c.label;
        ASSERT_TRUE(WaitUntil([&] { return CountLines(backend, "warning: test media not made") > 0; }));
        EXPECT_EQ(CountLines(backend, "warning"), 1u) << c.label;
        for (const char* path : {"/vast/regular_1.xml", "/video_games/production/5", "/ipAddress"}) {
            auto other = client->Get(path);
            ASSERT_TRUE(other) << path;
            EXPECT_EQ(other->status, 200) << c.label << ": " << path;
        }
        EXPECT_FALSE(std::filesystem::exists(media / kVideo)) << c.label;
        EXPECT_TRUE(TempFiles(media).empty()) << c.label;
    }
}

TEST(BackendMedia, AKilledStartLeavesNoHalfFileAndTheNextStartMakesIt) {
    ScopedTempDir dir("backend_media_killed");
    const auto media = dir.Path() / "media";
    const auto fake = FakeFfmpeg(dir.Path(), "exec sleep 30");
    {
        BackendProcess backend(MediaOptions(media, fake.string()));
        ASSERT_TRUE(backend.started());
        FakeRun run(dir.Path() / "fake.pid");
        ASSERT_TRUE(run.WaitStarted());
        backend.Kill();
        EXPECT_TRUE(run.WaitGone()) << "ffmpeg outlived the backend";
    }
    EXPECT_FALSE(std::filesystem::exists(media / kVideo));
    EXPECT_EQ(TempFiles(media).size(), 1u);  // the half file, under its temp name

    BackendProcess backend(MediaOptions(media));
    ASSERT_TRUE(backend.started());
    EXPECT_EQ(MediaStatus(backend, kVideo), 200);
    EXPECT_TRUE(TempFiles(media).empty());
}

TEST(BackendMedia, AStopDuringTheMakingEndsFfmpegAndIsQuick) {
    ScopedTempDir dir("backend_media_stopped");
    BackendProcess backend(
        MediaOptions(dir.Path() / "media", FakeFfmpeg(dir.Path(), "exec sleep 30").string()));
    ASSERT_TRUE(backend.started());
    FakeRun run(dir.Path() / "fake.pid");
    ASSERT_TRUE(run.WaitStarted());
    // A request waiting for the file must not hold the stop up either.
    auto waiting = std::async(std::launch::async, [&] { return MediaStatus(backend, kVideo); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(backend.Stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(run.WaitGone());
    waiting.wait();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "media" / kVideo));
}
