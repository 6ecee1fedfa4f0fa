// The phone around the game: identity strings, the media volume, haptics and quitting.
// Headless and in tests the identity is scripted; a game run takes it from this machine
// (UseDesktopIdentity). The media volume comes from one source chosen at start: scripted
// (headless, tests), the sound server's default output (read only: the game never changes it),
// or a simulated one the window's volume keys move.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"

namespace engine {

class Device {
  public:
    static constexpr int kMaxMediaVolume = 15;

    static inline std::string osRelease = "14";
    static inline std::string appVersionName = "1.0.0";
    static inline std::string advertisingId = "00000000-0000-0000-0000-000000000000";

    // The version this build was made as (the project's version).
    static std::string BuildVersion();
    // The identity of this machine: the build's version, the OS release, and an advertising id
    // kept in dataDir/"advertising_id" (made there when first read).
    static void UseDesktopIdentity(const std::filesystem::path& dataDir);
    // The advertising id as the backend reads it: the scripted one, or on the desktop the kept
    // one. Empty, with *error saying why, when the kept id can be neither read nor made.
    static std::string ReadAdvertisingId(std::string* error);

    // VERSION_ID of an os-release text, quotes stripped; empty when it has none.
    static std::string OsReleaseVersionId(std::string_view osReleaseText);
    // VERSION_ID of the first of these files that has one, else the kernel release.
    static std::string DesktopOsRelease(const std::vector<std::filesystem::path>& osReleaseFiles);
    // The id in `file`, or a new one written there when there is no file. Empty, with *error
    // naming the file, when the file is damaged or cannot be written; a damaged file is kept.
    static std::string LoadOrCreateAdvertisingId(const std::filesystem::path& file, std::string* error);

    // A light haptic tap: counted and logged, then handed to the hook when one is set (the
    // desktop's controller rumble). Headless there is nothing to shake.
    static void HapticLight();
    static int hapticCount() { return hapticCount_; }
    // Null to remove it; Reset removes it too.
    static void SetHapticHook(std::function<void()> hook);

    // Where the media volume comes from.
    enum class VolumeSource { Scripted, Simulated, SoundServer };
    // The bound on a scripted maximum (headless --media-volume).
    static constexpr int kMaxScriptedMediaVolume = 1000;
    static constexpr int kSimulatedStartVolume = 10;
    // The sound server's volume in percent of its nominal level.
    static constexpr int kSoundServerMaxVolume = 100;

    // Steps 0..maxMediaVolume(); out-of-range values are clamped.
    static int mediaVolume() { return mediaVolume_; }
    static int maxMediaVolume() { return maxMediaVolume_; }
    // mediaVolume / maxMediaVolume. A maximum of 0 gives NaN (or infinity), which compares false
    // with any threshold: callers that ask "below x?" take it as loud enough.
    static float mediaVolumeFraction();
    static void SetMediaVolume(int steps);
    // Raised with the new step count when it changes.
    static inline Event<int> onMediaVolumeChanged;

    static VolumeSource volumeSource() { return volumeSource_; }
    static const char* volumeSourceName();
    // Scripted steps out of a maximum (both clamped to 0..kMaxScriptedMediaVolume, steps to the
    // maximum); the source becomes the scripted one.
    static void ScriptMediaVolume(int steps, int maximum);
    // The window without a sound server: kMaxMediaVolume steps from kSimulatedStartVolume,
    // moved one step per VolumeUp or VolumeDown key.
    static void UseSimulatedMediaVolume();
    // The sound server's default output, read on a thread of its own and taken over once a frame.
    // False (the source unchanged) when no server answers within timeoutMs.
    static bool UseSoundServerMediaVolume(int timeoutMs);
    // Once a frame, in the input phase: the simulated keys, or the server's latest reading.
    static void UpdateMediaVolume();

    // Asks the application to end after this frame.
    static void Quit();

    static void Reset();

  private:
    static inline std::filesystem::path advertisingIdFile_;  // empty: the id is scripted
    static inline int hapticCount_ = 0;
    static inline std::function<void()> hapticHook_;
    static inline int mediaVolume_ = kSimulatedStartVolume;
    static inline int maxMediaVolume_ = kMaxMediaVolume;
    static inline VolumeSource volumeSource_ = VolumeSource::Scripted;
};

}  // namespace engine
