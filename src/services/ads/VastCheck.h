// Reads a VAST document from a file the way the ad player would and shows what it would play,
// without fetching anything (a wrapper's next tag is only named). Behind
// `tumbleguard --check-vast FILE`.
#pragma once
#include <filesystem>
#include <string>

#include "services/ads/VastDocument.h"

namespace Nembra::OrvDigital {

// `vast media=<url|none> format=<video|audio|none> width=<w|none> height=<h|none> wrappers=<n>`,
// then ` wrapper=<url>` for a wrapper; numbers in their shortest form.
std::string VastCheckLine(const VastDocument& doc);

// 0 with a media file, 1 without (line in out, the reason in err unless it is a wrapper), 2 when
// the file cannot be read (err names it, out stays empty).
int RunVastCheck(const std::filesystem::path& file, std::string* out, std::string* err);

}  // namespace Nembra::OrvDigital
