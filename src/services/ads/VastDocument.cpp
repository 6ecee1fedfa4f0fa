// VAST read as XML (pugixml: no DTDs, no external entities), walking only the paths ad players
// use. Every URL is trimmed and checked before it is kept, and every list is bounded, since the
// document comes from an ad server the game does not control.
#include "services/ads/VastDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <pugixml.hpp>

namespace Nembra::OrvDigital {
namespace {

constexpr size_t kMaxDocumentBytes = kMaxVastDocumentBytes;
constexpr size_t kMaxUrlBytes = kMaxVastUrlBytes;
constexpr size_t kMaxUrlsPerList = kMaxVastUrlsPerList;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's text, which must outlive it. Text of nothing but spaces
// comes back empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only and ignores the locale; other bytes, including those of UTF-8
// sequences, pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only s is lowered, so the prefix must be given in lower case: an upper-case letter in it could
// never match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != prefix[i]) return false;
    return true;
}

// The size test must come first, since it keeps the unsigned subtraction from wrapping when the
// text is shorter than the suffix.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && StartsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// The scheme's length ("http://" or "https://"), 0 for anything else.
size_t HttpSchemeLength(std::string_view url) {
    if (StartsWithNoCase(url, "http://")) return 7;
    if (StartsWithNoCase(url, "https://")) return 8;
    return 0;
}

// An http(s) URL with a host, bounded, and without spaces or control characters: those would
// reach the HTTP client as they are, and it refuses them (or worse, a proxy splits on them).
bool IsUsableUrl(std::string_view url) {
    const size_t scheme = HttpSchemeLength(url);
    if (scheme == 0 || url.size() > kMaxUrlBytes) return false;
    // The size test comes before the index, so a bare scheme is refused without reading past its
    // end. A slash, question mark or hash right after the scheme means the host is empty.
    if (url.size() == scheme || url[scheme] == '/' || url[scheme] == '?' || url[scheme] == '#') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, a byte above 0x7f would be negative and count as a control
        // character; the cast lets such bytes through.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

// The path alone: after the host, before any query or fragment. Empty when the URL has none,
// so a host named "x.mp4" is not taken for a file.
std::string_view UrlPath(std::string_view url) {
    std::string_view rest = url.substr(HttpSchemeLength(url));
    // The query is cut before the slash is looked for, so "host?u=/a.mp4" is reduced to "host" and
    // has no path, rather than passing for an mp4 file.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    return slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
}

// All of an element's text and CDATA, joined (a URL may be split over CDATA sections), trimmed.
std::string ElementText(const pugi::xml_node& node) {
    std::string text;
    for (const pugi::xml_node& child : node.children()) {
        // Comments and nested elements are passed over, so text on both sides of a comment is
        // still joined into one URL.
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
        text += child.value();
        if (text.size() > kMaxUrlBytes * 2) break;  // far past any URL we would keep
    }
    return std::string(Trim(text));
}

// A missing element is fine here: a null node has no children, its text is empty, and empty text
// fails the URL check.
std::optional<std::string> UsableUrlOf(const pugi::xml_node& node) {
    std::string url = ElementText(node);
    if (!IsUsableUrl(url)) return std::nullopt;
    return url;
}

// Once the list is full, further URLs are dropped silently and the earlier ones stay.
void AddBounded(std::vector<std::string>& list, std::string url) {
    if (list.size() < kMaxUrlsPerList) list.push_back(std::move(url));
}

void AddIfUsable(std::vector<std::string>& list, const pugi::xml_node& node) {
    if (std::optional<std::string> url = UsableUrlOf(node)) AddBounded(list, std::move(*url));
}

// The whole trimmed value must be one number: " 640 " gives 640, while "640px", "100%", "0" and a
// missing attribute give nothing.
std::optional<float> PositiveNumber(const pugi::xml_attribute& attribute) {
    const std::string_view text = Trim(attribute.value());
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // The upper bound has to be checked before the cast, because converting a double beyond
    // float's range is undefined behaviour.
    if (!std::isfinite(value) || value <= 0.0 || value > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
}

// Visits every Linear in document order. A return inside fn ends only that one Linear, and the
// walk goes on to the next, so a caller that has found what it wants must check for that itself.
template <class Fn>
void ForEachLinear(const pugi::xml_node& adBody, Fn&& fn) {
    for (const pugi::xml_node& creatives : adBody.children("Creatives"))
        for (const pugi::xml_node& creative : creatives.children("Creative"))
            for (const pugi::xml_node& linear : creative.children("Linear")) fn(linear);
}

// Takes an InLine or a Wrapper, as both keep these elements in the same places. Tracking is
// gathered from all of the ad's Linear creatives, not just the one whose media was chosen.
VastTracking TrackingOf(const pugi::xml_node& adBody) {
    VastTracking tracking;
    for (const pugi::xml_node& impression : adBody.children("Impression"))
        AddIfUsable(tracking.impression, impression);
    ForEachLinear(adBody, [&](const pugi::xml_node& linear) {
        for (const pugi::xml_node& events : linear.children("TrackingEvents")) {
            for (const pugi::xml_node& event : events.children("Tracking")) {
                const std::string_view name = event.attribute("event").value();
                // Event names are compared exactly, case included; one that is not listed, such as
                // "mute", gets a null list and is skipped.
                std::vector<std::string>* list = name == "start"           ? &tracking.start
                                                 : name == "firstQuartile" ? &tracking.firstQuartile
                                                 : name == "midpoint"      ? &tracking.midpoint
                                                 : name == "thirdQuartile" ? &tracking.thirdQuartile
                                                 : name == "complete"      ? &tracking.complete
                                                                           : nullptr;
                if (list) AddIfUsable(*list, event);
            }
        }
    });
    return tracking;
}

// The node is a handle into the parsed XML, not a copy, so a choice may be used only while Parse's
// document is alive.
struct MediaChoice {
    VastMedia media;
    pugi::xml_node adBody;  // the InLine it came from: its tracking is the one to report
};

// Width and height are kept only as a pair: a file with width 640 and no valid height ends up with
// neither, so a reader never meets half a size.
VastMedia MediaOf(const pugi::xml_node& file, std::string url, VastMediaFormat format) {
    VastMedia media;
    media.url = std::move(url);
    media.format = format;
    std::optional<float> width = PositiveNumber(file.attribute("width"));
    std::optional<float> height = PositiveNumber(file.attribute("height"));
    if (width && height) {
        media.width = width;
        media.height = height;
    }
    return media;
}

// The first .mp4 of any inline Linear creative, else the first .mp3, in document order.
std::optional<MediaChoice> ChooseMedia(const pugi::xml_node& root) {
    // Declared outside the loop so that an mp3 from an earlier ad is remembered while later ads
    // are still searched: with an mp3 in the first ad and an mp4 in the second, the mp4 wins.
    std::optional<MediaChoice> audio;
    for (const pugi::xml_node& ad : root.children("Ad")) {
        const pugi::xml_node inLine = ad.child("InLine");
        if (!inLine) continue;
        std::optional<MediaChoice> video;
        ForEachLinear(inLine, [&](const pugi::xml_node& linear) {
            for (const pugi::xml_node& files : linear.children("MediaFiles")) {
                for (const pugi::xml_node& file : files.children("MediaFile")) {
                    // Keeps the first mp4 found. The return leaves just this Linear; the ad's
                    // remaining ones are still entered and stop here at their first file.
                    if (video) return;
                    std::optional<std::string> url = UsableUrlOf(file);
                    if (!url) continue;
                    // The path is a view into the URL string, so each extension test has to run
                    // before the string is moved into the result.
                    const std::string_view path = UrlPath(*url);
                    if (EndsWithNoCase(path, ".mp4"))
                        video = MediaChoice{MediaOf(file, std::move(*url), VastMediaFormat::Video), inLine};
                    else if (!audio && EndsWithNoCase(path, ".mp3"))
                        audio = MediaChoice{MediaOf(file, std::move(*url), VastMediaFormat::Audio), inLine};
                }
            }
        });
        if (video) return video;
    }
    return audio;
}

}  // namespace

// Appends the other document's URLs after those already held. Duplicates are kept, and when a list
// reaches its limit the URLs already there have precedence over the added ones.
void VastTracking::Merge(const VastTracking& other) {
    const auto append = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
        for (const std::string& url : from) AddBounded(to, url);
    };
    append(impression, other.impression);
    append(start, other.start);
    append(firstQuartile, other.firstQuartile);
    append(midpoint, other.midpoint);
    append(thirdQuartile, other.thirdQuartile);
    append(complete, other.complete);
}

// Bad input is reported through the result's error, not thrown. With a media file the error is
// left unset; every other outcome sets it, including a usable wrapper, so callers should look at
// wrapperUri before taking the error for a failure.
VastDocument VastDocument::Parse(std::string_view xml) {
    VastDocument out;
    // Checked before the parser runs, so an oversized document costs no tree building.
    if (xml.size() > kMaxDocumentBytes) {
        out.error = "VAST document larger than 1 MiB (" + std::to_string(xml.size()) + " bytes)";
        return out;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        out.error = std::string("VAST document is not well-formed XML: ") + parsed.description() +
                    " at byte " + std::to_string(parsed.offset);
        return out;
    }
    // Set before the root is examined: XML that is sound but is not VAST counts as well-formed and
    // still carries an error.
    out.wellFormed = true;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "VAST") {
        out.error = "not a VAST document: no <VAST> root element";
        return out;
    }
    // The tracking comes from the same InLine as the media, so another ad's URLs are not reported
    // for it.
    if (std::optional<MediaChoice> choice = ChooseMedia(root)) {
        out.media = std::move(choice->media);
        out.tracking = TrackingOf(choice->adBody);
    }
    bool unusableWrapper = false;
    // Runs even when media was found, so both can be set. The first wrapper with a usable URI ends
    // the search; one without is noted for the error text and the next ad is tried.
    for (const pugi::xml_node& ad : root.children("Ad")) {
        const pugi::xml_node wrapper = ad.child("Wrapper");
        if (!wrapper) continue;
        std::optional<std::string> uri = UsableUrlOf(wrapper.child("VASTAdTagURI"));
        if (!uri) {
            unusableWrapper = true;
            continue;
        }
        out.wrapperUri = std::move(uri);
        // An inline ad's own tracking must not be overwritten by that of a wrapper standing beside
        // it in the same document.
        if (!out.hasMedia()) out.tracking = TrackingOf(wrapper);
        break;
    }
    if (out.hasMedia()) return out;
    if (out.wrapperUri)
        out.error = "VAST wrapper: no media file of its own";
    else if (unusableWrapper)
        out.error = "VAST wrapper without an http(s) VASTAdTagURI";
    else
        out.error = "VAST document has no http(s) .mp4 or .mp3 Linear media file";
    return out;
}

}  // namespace Nembra::OrvDigital
