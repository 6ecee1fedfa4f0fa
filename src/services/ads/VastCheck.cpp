// The check's line is the resolver's view of one level: media or the wrapper's next tag.
#include "services/ads/VastCheck.h"

#include <charconv>
#include <optional>

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {
namespace {

// std::to_chars without a format gives the shortest text that reads back as the same float.
std::string ShortestNumber(const std::optional<float>& value) {
    // A number the document did not give reads as "none", while 640.0f prints as "640" with no
    // trailing decimals.
    if (!value) return "none";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *value);
    return ec == std::errc{} ? std::string(buffer, end) : "none";
}

const char* FormatName(VastMediaFormat format) {
    switch (format) {
        case VastMediaFormat::Video:
            return "video";
        case VastMediaFormat::Audio:
            return "audio";
        case VastMediaFormat::None:
            break;
    }
    // Reached by None and by any value outside the enumeration, so the caller always gets a
    // printable word.
    return "none";
}

}  // namespace

// Media and wrapper are reported independently, so a document holding an inline ad and a wrapper
// names both. Since one level is read, wrappers is only ever 0 or 1.
std::string VastCheckLine(const VastDocument& doc) {
    const VastMedia& media = doc.media;
    std::string line = "vast media=" + (doc.hasMedia() ? media.url : std::string("none"));
    line += std::string(" format=") + FormatName(media.format);
    line += " width=" + ShortestNumber(media.width) + " height=" + ShortestNumber(media.height);
    line += " wrappers=" + std::string(doc.wrapperUri ? "1" : "0");
    if (doc.wrapperUri) line += " wrapper=" + *doc.wrapperUri;
    return line;
}

int RunVastCheck(const std::filesystem::path& file, std::string* out, std::string* err) {
    std::string readError;
    const std::optional<std::string> text = engine::ReadTextFile(file, &readError, kMaxVastDocumentBytes);
    if (!text) {
        if (err) *err = readError;
        return 2;
    }
    // Text that does not parse still gives a line, with media=none and wrappers=0; Parse reports
    // the problem in doc.error instead of failing here.
    const VastDocument doc = VastDocument::Parse(*text);
    if (out) *out = VastCheckLine(doc) + "\n";
    if (doc.hasMedia()) return 0;
    // Parse sets an error for a usable wrapper too, so the wrapper is tested first to keep err
    // untouched.
    if (err && !doc.wrapperUri) *err = file.string() + ": " + doc.error;
    return 1;
}

}  // namespace Nembra::OrvDigital
