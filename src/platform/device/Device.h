// The phone around the game: identity strings, the media volume, haptics and quitting.
// Headless and in tests the identity is scripted; a game run takes it from this machine
// (UseDesktopIdentity). The desktop maps volume keys to SetMediaVolume.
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

    // Steps 0..kMaxMediaVolume; out-of-range values are clamped.
    static int mediaVolume() { return mediaVolume_; }
    static void SetMediaVolume(int steps);
    // Raised with the new step count when it changes.
    static inline Event<int> onMediaVolumeChanged;

    // Asks the application to end after this frame.
    static void Quit();

    static void Reset();

  private:
    static inline std::filesystem::path advertisingIdFile_;  // empty: the id is scripted
    static inline int hapticCount_ = 0;
    static inline std::function<void()> hapticHook_;
    static inline int mediaVolume_ = 10;
};

}  // namespace engine
