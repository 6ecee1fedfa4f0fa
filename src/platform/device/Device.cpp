// Device facts (scripted, or this machine's), the haptic counter and the media volume.
#include "platform/device/Device.h"

#include <sys/utsname.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/TextTrim.h"
#include "platform/device/SoundServerVolume.h"
#include "platform/device/Uuid.h"
#include "platform/input/Input.h"
#include "platform/json/Json.h"
#include "platform/storage/AtomicFile.h"

#ifndef TG_VERSION
// Used only when the build does not define TG_VERSION itself. A replacement has to be a string
// literal, as BuildVersion returns it as a std::string.
#define TG_VERSION "0.0.0"
#endif

namespace engine {
namespace {

// os-release files are a few hundred bytes; anything near this is not one.
constexpr size_t kMaxOsReleaseBytes = 64 * 1024;
// A release longer than this is not a version number; the next source is asked instead.
constexpr size_t kMaxReleaseLength = 64;
// The id file holds one UUID and a newline; a larger file is damaged and is not read whole.
constexpr size_t kMaxIdFileBytes = 256;

// Stopped by Reset, so no server thread outlives a test or the run.
std::unique_ptr<SoundServerVolume> gSoundServer;

// Removes one matching pair of quotes; a lone or mismatched quote stays. The size check keeps a
// single quote character from counting as both ends. The result points into the caller's text.
std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string KernelRelease() {
    utsname names{};
    if (uname(&names) != 0) return {};
    // Copied into a string because the trimmed text lives in the local names. An overlong release
    // is cut here, whereas OsReleaseVersionId rejects it, since there is no further source to ask.
    return std::string(TrimSpace(names.release).substr(0, kMaxReleaseLength));
}

}  // namespace

std::string Device::BuildVersion() {
    return TG_VERSION;
}

// Only records where the advertising id is kept; the file is read or created on the first
// ReadAdvertisingId.
void Device::UseDesktopIdentity(const std::filesystem::path& dataDir) {
    appVersionName = BuildVersion();
    osRelease = DesktopOsRelease({"/etc/os-release", "/usr/lib/os-release"});
    advertisingIdFile_ = dataDir / "advertising_id";
}

std::string Device::ReadAdvertisingId(std::string* error) {
    // With no file set, the scripted id is returned. Otherwise the file is consulted on each call,
    // and a failure leaves advertisingId empty instead of keeping an earlier value.
    if (advertisingIdFile_.empty()) return advertisingId;
    advertisingId = LoadOrCreateAdvertisingId(advertisingIdFile_, error);
    return advertisingId;
}

// Walks the text line by line and lets the first matching line decide, so VERSION_ID="24.04" gives
// 24.04. The key has to start the trimmed line, so a commented-out entry does not match. A
// missing, empty or overlong value gives an empty string, which sends DesktopOsRelease to its next
// source.
std::string Device::OsReleaseVersionId(std::string_view osReleaseText) {
    constexpr std::string_view kKey = "VERSION_ID=";
    while (!osReleaseText.empty()) {
        const size_t end = osReleaseText.find('\n');
        const std::string_view line = TrimSpace(osReleaseText.substr(0, end));
        // A last line without a newline is still handled; the remaining text then becomes empty
        // and ends the loop.
        osReleaseText = end == std::string_view::npos ? std::string_view{} : osReleaseText.substr(end + 1);
        if (line.substr(0, kKey.size()) != kKey) continue;
        // The inner trim lets a closing quote be found despite trailing spaces, and the outer one
        // removes spaces from inside the quotes.
        const std::string_view value = TrimSpace(StripQuotes(TrimSpace(line.substr(kKey.size()))));
        if (value.size() > kMaxReleaseLength) return {};
        return std::string(value);
    }
    return {};
}

// A file that cannot be read or names no version is skipped without an error, so a system whose
// os-release has no VERSION_ID reports its kernel release.
std::string Device::DesktopOsRelease(const std::vector<std::filesystem::path>& osReleaseFiles) {
    for (const auto& file : osReleaseFiles) {
        const auto text = ReadTextFile(file, nullptr, kMaxOsReleaseBytes);
        if (!text) continue;
        std::string release = OsReleaseVersionId(*text);
        if (!release.empty()) return release;
    }
    return KernelRelease();
}

std::string Device::LoadOrCreateAdvertisingId(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    // Creates an id only when the file is known to be absent. If the check itself fails, ec is set
    // and the code goes on to read, so an existing id is not replaced because of a passing error.
    if (!std::filesystem::exists(file, ec) && !ec) {
        std::string id = Uuid::NewV4();
        // An id that could not be saved is not returned, because the next run would produce a
        // different one.
        if (!AtomicFile::Write(file, id + "\n", false, error)) return {};
        return id;
    }
    const auto text = ReadTextFile(file, error, kMaxIdFileBytes);
    if (!text) return {};
    const std::string_view id = TrimSpace(*text);
    // A damaged file is reported and left as it is; writing a new id over it would silently change
    // the identity.
    if (!Uuid::IsV4(id)) {
        if (error)
            *error = file.string() + ": damaged: expected one UUID, found " + std::to_string(text->size()) +
                     " bytes of something else";
        return {};
    }
    return std::string(id);
}

// The count goes up before the hook runs and whether or not one is set, so it can be checked
// without a hook.
void Device::HapticLight() {
    ++hapticCount_;
    Log::Debug("haptic tap");
    if (hapticHook_) hapticHook_();
}

void Device::SetHapticHook(std::function<void()> hook) {
    hapticHook_ = std::move(hook);
}

float Device::mediaVolumeFraction() {
    return static_cast<float>(mediaVolume_) / static_cast<float>(maxMediaVolume_);
}

// Clamps to the current maximum and notifies only on a real change: with a maximum of 10, asking
// for 12 twice from 5 fires once, with 10. The value is stored first, so listeners that read it
// back see the new level.
void Device::SetMediaVolume(int steps) {
    const int clamped = std::clamp(steps, 0, maxMediaVolume_);
    if (clamped == mediaVolume_) return;
    mediaVolume_ = clamped;
    onMediaVolumeChanged.Invoke(clamped);
}

const char* Device::volumeSourceName() {
    switch (volumeSource_) {
        case VolumeSource::Simulated:
            return "the simulated volume keys";
        case VolumeSource::SoundServer:
            return "the sound server";
        case VolumeSource::Scripted:
            break;
    }
    return "the command line";
}

void Device::ScriptMediaVolume(int steps, int maximum) {
    gSoundServer.reset();
    volumeSource_ = VolumeSource::Scripted;
    // The maximum is set before the level because SetMediaVolume clamps against it.
    maxMediaVolume_ = std::clamp(maximum, 0, kMaxScriptedMediaVolume);
    SetMediaVolume(steps);
}

void Device::UseSimulatedMediaVolume() {
    gSoundServer.reset();
    volumeSource_ = VolumeSource::Simulated;
    maxMediaVolume_ = kMaxMediaVolume;
    SetMediaVolume(kSimulatedStartVolume);
}

// The new server stays local until it has started, so returning false leaves the previous source,
// maximum and level untouched.
bool Device::UseSoundServerMediaVolume(int timeoutMs) {
    if (!SoundServerVolume::ServerLikely()) {
        Log::Info("media volume: no sound server here");
        return false;
    }
    auto server = std::make_unique<SoundServerVolume>();
    std::string error;
    if (!server->Start(nullptr, timeoutMs, &error)) {
        Log::Info("media volume: " + error);
        return false;
    }
    gSoundServer = std::move(server);
    volumeSource_ = VolumeSource::SoundServer;
    maxMediaVolume_ = kSoundServerMaxVolume;
    SetMediaVolume(gSoundServer->percent());
    Log::Info("media volume: the sound server's default output, " + std::to_string(mediaVolume_) + "%");
    return true;
}

// Polls the active source; nothing here moves a scripted volume. If both keys go down together the
// steps cancel out, except at the maximum, where the step up is clamped and the step down still
// counts.
void Device::UpdateMediaVolume() {
    switch (volumeSource_) {
        case VolumeSource::Simulated:
            if (Input::GetKeyDown(KeyCode::VolumeUp)) SetMediaVolume(mediaVolume_ + 1);
            if (Input::GetKeyDown(KeyCode::VolumeDown)) SetMediaVolume(mediaVolume_ - 1);
            break;
        case VolumeSource::SoundServer:
            // The last reading stays when the server goes away: better than a made-up value.
            if (gSoundServer && gSoundServer->percent() >= 0) SetMediaVolume(gSoundServer->percent());
            break;
        case VolumeSource::Scripted:
            break;
    }
}

void Device::Quit() {
    Application::Quit();
}

// Restores the scripted defaults. Clearing the file path makes ReadAdvertisingId return the fixed
// id again. The volume fields are assigned directly, not through SetMediaVolume, so listeners are
// dropped without a last notification.
void Device::Reset() {
    osRelease = "14";
    appVersionName = "1.0.0";
    advertisingId = "00000000-0000-0000-0000-000000000000";
    advertisingIdFile_.clear();
    hapticCount_ = 0;
    hapticHook_ = nullptr;
    gSoundServer.reset();
    volumeSource_ = VolumeSource::Scripted;
    mediaVolume_ = kSimulatedStartVolume;
    maxMediaVolume_ = kMaxMediaVolume;
    onMediaVolumeChanged.Clear();
}

}  // namespace engine
