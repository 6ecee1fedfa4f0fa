// Checks a configuration document the way the game would read it and shows what the game would
// decide from it, without touching the game's state. Behind `tumbleguard --check-config FILE`.
#pragma once
#include <filesystem>
#include <string>

namespace Nembra::OrvDigital {

// The file's largest size: a document is a few kilobytes.
inline constexpr size_t kMaxConfigFileBytes = size_t{1} << 20;

// Returns 0 with the document's text form and the decisions in out, or 1 with one line in err
// naming the file and the JSON place of the fault.
int RunConfigCheck(const std::filesystem::path& file, std::string* out, std::string* err);

}  // namespace Nembra::OrvDigital
