/*
 * Feeds XML text to VastDocument::Parse and checks which media file it picks, which tracking URLs
 * it collects and what it says when nothing plays. Small builders nest into one another to make
 * the documents, and a table of cases drives the choice of media. Further tests cover tracking in
 * inline and wrapper ads, the limits on size, URL length and list length, very deep nesting and
 * entities defined by the document. Parse gets the whole text at once, so the tests need neither
 * files nor a network.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "services/ads/VastDocument.h"

using Nembra::OrvDigital::kMaxVastDocumentBytes;
using Nembra::OrvDigital::kMaxVastUrlBytes;
using Nembra::OrvDigital::kMaxVastUrlsPerList;
using Nembra::OrvDigital::VastDocument;
using Nembra::OrvDigital::VastMediaFormat;
using Nembra::OrvDigital::VastTracking;

namespace {

// One inline ad whose one Linear creative holds these MediaFile elements (and extra Linear content).
std::string InLineAd(const std::string& mediaFiles, const std::string& linearExtra = "") {
    return "<Ad id=\"a\"><InLine><AdSystem>t</AdSystem><AdTitle>t</AdTitle><Creatives><Creative><Linear>"
           "<Duration>00:00:15</Duration>" +
           linearExtra + "<MediaFiles>" + mediaFiles +
           "</MediaFiles></Linear></Creative></Creatives></InLine></Ad>";
}

std::string Vast(const std::string& ads, const std::string& version = "3.0") {
    return "<VAST version=\"" + version + "\">" + ads + "</VAST>";
}

// The usual way to build a case: File makes a MediaFile, InLineAd puts it in an ad and Vast adds
// the root. It holds exactly one ad, so a case with two calls Vast and InLineAd itself.
std::string InLine(const std::string& mediaFiles, const std::string& linearExtra = "",
                   const std::string& version = "3.0") {
    return Vast(InLineAd(mediaFiles, linearExtra), version);
}

// The attributes are pasted straight after the delivery attribute, so they must bring their own
// leading space or the XML is broken.
std::string File(const std::string& url, const std::string& attributes = "") {
    return "<MediaFile delivery=\"progressive\"" + attributes + ">" + url + "</MediaFile>";
}

// One document and what must come of it. The defaults stand for nothing found, so a row spells out
// just what it expects beyond them. Width and height left empty mean that the sizes must be
// absent, not that they go unchecked.
struct DocCase {
    const char* name;
    std::string xml;
    std::string url;  // empty: no media
    VastMediaFormat format = VastMediaFormat::None;
    std::optional<float> width{}, height{};
    std::optional<std::string> wrapper{};
    const char* errorHas = "";  // a word the error holds when there is no media
};

std::vector<DocCase> Cases() {
    const std::string mp4 = "https://cdn.example/ad.mp4";
    const std::string mp3 = "https://cdn.example/ad.mp3";
    const std::string sized = " width=\"640\" height=\"360\"";
    // Sizes come as a pair or not at all: both must be finite numbers above zero that fit a float,
    // with spaces around them allowed. A width of 640px, 0, inf or 1e39 (a float ends near 3.4e38)
    // therefore drops a good height of 360 as well. Bad sizes never cost the ad its media. The
    // rows without media name a word of the error, which tells broken XML, a wrong root, a wrapper
    // and a lack of usable files apart.
    return {
        {"cdata url", InLine(File("<![CDATA[" + mp4 + "]]>", sized)), mp4, VastMediaFormat::Video, 640.f,
         360.f},
        {"plain url", InLine(File(mp4, sized)), mp4, VastMediaFormat::Video, 640.f, 360.f},
        {"cdata split in two", InLine(File("<![CDATA[https://cdn.example/]]><![CDATA[ad.mp4]]>")), mp4,
         VastMediaFormat::Video},
        {"whitespace and newlines around", InLine(File("\n\t  <![CDATA[ " + mp4 + "\n ]]>  \n")), mp4,
         VastMediaFormat::Video},
        {"mp4 wins over an earlier mp3", InLine(File(mp3) + File(mp4)), mp4, VastMediaFormat::Video},
        {"first mp4 of several", InLine(File(mp4) + File("https://cdn.example/other.mp4")), mp4,
         VastMediaFormat::Video},
        {"mp3 when no mp4", InLine(File("https://cdn.example/ad.webm") + File(mp3, sized)), mp3,
         VastMediaFormat::Audio, 640.f, 360.f},
        {"mp3 before a non-http mp4", InLine(File(mp3) + File("ftp://cdn.example/ad.mp4")), mp3,
         VastMediaFormat::Audio},
        {"extension in any case", InLine(File("HTTPS://cdn.example/AD.Mp4")), "HTTPS://cdn.example/AD.Mp4",
         VastMediaFormat::Video},
        {"query after mp4", InLine(File("https://cdn.example/x.mp4?sig=1")),
         "https://cdn.example/x.mp4?sig=1", VastMediaFormat::Video},
        {"mp4 only in the query", InLine(File("https://cdn.example/x.mp3?f=.mp4")),
         "https://cdn.example/x.mp3?f=.mp4", VastMediaFormat::Audio},
        {"mp4 only in the fragment", InLine(File("https://cdn.example/x.mp3#.mp4")),
         "https://cdn.example/x.mp3#.mp4", VastMediaFormat::Audio},
        {"host named like a file", InLine(File("https://ad.mp4") + File(mp3)), mp3, VastMediaFormat::Audio},
        {"ftp skipped",
         InLine(File("ftp://cdn.example/ad.mp4")),
         "",
         VastMediaFormat::None,
         {},
         {},
         {},
         "no"},
        {"relative url skipped", InLine(File("/ad.mp4")), "", VastMediaFormat::None, {}, {}, {}, "no"},
        {"space inside url skipped",
         InLine(File("https://cdn.example/a d.mp4")),
         "",
         VastMediaFormat::None,
         {},
         {},
         {},
         "no"},
        {"tracking urls naming mp4 are no media",
         InLine(File("https://cdn.example/ad.webm"),
                "<TrackingEvents><Tracking event=\"start\" file=\"x.mp4\">https://t.example/s.mp4</Tracking>"
                "</TrackingEvents>"),
         "",
         VastMediaFormat::None,
         {},
         {},
         {},
         "no"},
        {"mp4 in an attribute only",
         InLine(File("https://cdn.example/ad.webm", " type=\"video/mp4\" id=\"a.mp4\"")),
         "",
         VastMediaFormat::None,
         {},
         {},
         {},
         "no"},
        {"no media files", InLine(""), "", VastMediaFormat::None, {}, {}, {}, "no"},
        {"broken xml",
         "<VAST version=\"3.0\"><Ad><InLine>",
         "",
         VastMediaFormat::None,
         {},
         {},
         {},
         "well-formed"},
        {"empty text", "", "", VastMediaFormat::None, {}, {}, {}, "well-formed"},
        {"no VAST root",
         "<html><body>" + File(mp4) + "</body></html>",
         "",
         VastMediaFormat::None,
         {},
         {},
         {},
         "VAST"},
        {"vast 2.0", InLine(File(mp4), "", "2.0"), mp4, VastMediaFormat::Video},
        {"vast 4.1 with attributes it adds",
         InLine("<MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"1280\" height=\"720\" "
                "codec=\"avc1\" minBitrate=\"500\" maxBitrate=\"900\" scalable=\"1\" mediaType=\"2D\">" +
                    mp4 + "</MediaFile>",
                "<Mezzanine>https://cdn.example/mezz.mp4</Mezzanine>", "4.1"),
         mp4, VastMediaFormat::Video, 1280.f, 720.f},
        {"a second ad's mp4 beats the first ad's mp3", Vast(InLineAd(File(mp3)) + InLineAd(File(mp4))), mp4,
         VastMediaFormat::Video},
        {"media of a non-linear creative is not played",
         "<VAST version=\"3.0\"><Ad><InLine><Creatives><Creative><NonLinearAds><NonLinear><MediaFiles>" +
             File(mp4) +
             "</MediaFiles></NonLinear></NonLinearAds></Creative></Creatives></InLine></Ad></VAST>",
         "",
         VastMediaFormat::None,
         {},
         {},
         {},
         "no"},
        {"wrapper with its tag uri",
         "<VAST version=\"3.0\"><Ad><Wrapper><AdSystem>w</AdSystem><VASTAdTagURI><![CDATA[ "
         "https://ads.example/next?x=1 ]]></VASTAdTagURI></Wrapper></Ad></VAST>",
         "",
         VastMediaFormat::None,
         {},
         {},
         std::string("https://ads.example/next?x=1"),
         "wrapper"},
        {"wrapper with an ftp tag uri",
         "<VAST "
         "version=\"3.0\"><Ad><Wrapper><VASTAdTagURI>ftp://ads.example/next</VASTAdTagURI></Wrapper></Ad>"
         "</VAST>",
         "",
         VastMediaFormat::None,
         {},
         {},
         {},
         "VASTAdTagURI"},
        {"decimal sizes", InLine(File(mp4, " width=\"360.5\" height=\" 640 \"")), mp4, VastMediaFormat::Video,
         360.5f, 640.f},
        {"height missing", InLine(File(mp4, " width=\"640\"")), mp4, VastMediaFormat::Video},
        {"garbage size", InLine(File(mp4, " width=\"640px\" height=\"360\"")), mp4, VastMediaFormat::Video},
        {"zero size", InLine(File(mp4, " width=\"0\" height=\"360\"")), mp4, VastMediaFormat::Video},
        {"negative size", InLine(File(mp4, " width=\"-640\" height=\"360\"")), mp4, VastMediaFormat::Video},
        {"infinite size", InLine(File(mp4, " width=\"inf\" height=\"360\"")), mp4, VastMediaFormat::Video},
        {"nan size", InLine(File(mp4, " width=\"nan\" height=\"360\"")), mp4, VastMediaFormat::Video},
        {"size beyond float", InLine(File(mp4, " width=\"1e39\" height=\"360\"")), mp4,
         VastMediaFormat::Video},
    };
}

TEST(VastDocumentTest, ChoosesTheMediaFileAsTheAdPlayerMust) {
    for (const DocCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const VastDocument doc = VastDocument::Parse(c.xml);
        EXPECT_EQ(doc.media.url, c.url);
        EXPECT_EQ(doc.media.format, c.format);
        // An empty URL and hasMedia must agree, so callers may test either.
        EXPECT_EQ(doc.hasMedia(), !c.url.empty());
        EXPECT_EQ(doc.media.width, c.width);
        EXPECT_EQ(doc.media.height, c.height);
        EXPECT_EQ(doc.wrapperUri, c.wrapper);
        // The error is the counterpart of the media: it gives a reason when there is none and is
        // empty when there is one. Only a word of it is compared, so the text can be reworded
        // around that word.
        if (c.url.empty()) {
            EXPECT_NE(doc.error.find(c.errorHas), std::string::npos) << doc.error;
        } else {
            EXPECT_EQ(doc.error, "");
        }
    }
}

TEST(VastDocumentTest, ReadsTrackingOfInlineAndWrapperAlike) {
    // The second complete event has an ftp URL and must be dropped without harming the first. The
    // pause event is not among the lists checked below, and its URL must not turn up in any of
    // them.
    const std::string events =
        "<TrackingEvents>"
        "<Tracking event=\"start\"> https://t.example/start </Tracking>"
        "<Tracking event=\"firstQuartile\"><![CDATA[https://t.example/q1]]></Tracking>"
        "<Tracking event=\"midpoint\">https://t.example/mid</Tracking>"
        "<Tracking event=\"thirdQuartile\">https://t.example/q3</Tracking>"
        "<Tracking event=\"complete\">https://t.example/done</Tracking>"
        "<Tracking event=\"complete\">ftp://t.example/skipped</Tracking>"
        "<Tracking event=\"pause\">https://t.example/pause</Tracking>"
        "</TrackingEvents>";
    // The same body goes into both kinds of ad, so any difference in tracking comes from the
    // parser. The empty Impression must leave no entry, which is why two URLs are expected from
    // three elements.
    const std::string body =
        "<Impression>\n https://t.example/imp1\n</Impression>"
        "<Impression><![CDATA[https://t.example/imp2]]></Impression>"
        "<Impression></Impression>"
        "<Creatives><Creative><Linear>" +
        events + "<MediaFiles>" + File("https://cdn.example/ad.mp4") +
        "</MediaFiles></Linear></Creative></Creatives>";
    const VastDocument inLine =
        VastDocument::Parse("<VAST version=\"2.0\"><Ad><InLine>" + body + "</InLine></Ad></VAST>");
    const VastDocument wrapper = VastDocument::Parse(
        "<VAST version=\"4.1\"><Ad><Wrapper><VASTAdTagURI>https://ads.example/next</VASTAdTagURI>" + body +
        "</Wrapper></Ad></VAST>");
    // Whole lists are compared, so an extra, missing or reordered URL fails as well as a wrong
    // one.
    for (const VastDocument* doc : {&inLine, &wrapper}) {
        const VastTracking& t = doc->tracking;
        EXPECT_EQ(t.impression,
                  (std::vector<std::string>{"https://t.example/imp1", "https://t.example/imp2"}));
        EXPECT_EQ(t.start, std::vector<std::string>{"https://t.example/start"});
        EXPECT_EQ(t.firstQuartile, std::vector<std::string>{"https://t.example/q1"});
        EXPECT_EQ(t.midpoint, std::vector<std::string>{"https://t.example/mid"});
        EXPECT_EQ(t.thirdQuartile, std::vector<std::string>{"https://t.example/q3"});
        EXPECT_EQ(t.complete, std::vector<std::string>{"https://t.example/done"});
    }
    EXPECT_TRUE(inLine.hasMedia());
    // A wrapper's own MediaFiles are not the ad: it names where the ad is.
    EXPECT_FALSE(wrapper.hasMedia());
    EXPECT_EQ(wrapper.wrapperUri, "https://ads.example/next");
}

// Two ads in one document: only the one that plays may be reported as shown.
TEST(VastDocumentTest, TrackingIsThatOfTheAdWhoseMediaPlays) {
    // Each ad gets an impression URL with its own name, which shows afterwards whose tracking was
    // kept.
    const auto ad = [](const std::string& name, const std::string& file) {
        return "<Ad><InLine><Impression>https://t.example/" + name +
               "</Impression><Creatives><Creative><Linear><MediaFiles>" + File(file) +
               "</MediaFiles></Linear></Creative></Creatives></InLine></Ad>";
    };
    // The audio ad comes first on purpose. A parser that took the tracking of the first ad, or
    // gathered that of both, would still choose the right video but report the wrong impression.
    const VastDocument doc =
        VastDocument::Parse("<VAST version=\"3.0\">" + ad("audio", "https://c.example/a.mp3") +
                            ad("video", "https://c.example/v.mp4") + "</VAST>");
    EXPECT_EQ(doc.media.url, "https://c.example/v.mp4");
    EXPECT_EQ(doc.tracking.impression, std::vector<std::string>{"https://t.example/video"});
}

TEST(VastDocumentTest, BoundsTheDocumentTheUrlsAndTheLists) {
    // This URL is 24 bytes over the limit: 20 for the scheme, host and slash, and 4 for the
    // extension, on top of the full limit in letters.
    const std::string longUrl = "https://cdn.example/" + std::string(kMaxVastUrlBytes, 'a') + ".mp4";
    // Taking those 24 bytes off the filler lands exactly on the limit, which must still be
    // accepted. The assertion below guards the sum in case the host is edited.
    const std::string justFits = "https://cdn.example/" + std::string(kMaxVastUrlBytes - 24, 'a') + ".mp4";
    ASSERT_EQ(justFits.size(), kMaxVastUrlBytes);
    // Both are mp4 and the long one comes first, so its length is the one thing that can make it
    // lose.
    EXPECT_EQ(VastDocument::Parse(InLine(File(longUrl) + File(justFits))).media.url, justFits);

    std::string impressions;
    // The count must stay above kMaxVastUrlsPerList, or the list would never reach its bound and
    // the size check below would fail.
    for (int i = 0; i < 100; ++i)
        impressions += "<Impression>https://t.example/i" + std::to_string(i) + "</Impression>";
    const VastDocument many =
        VastDocument::Parse("<VAST version=\"3.0\"><Ad><InLine>" + impressions +
                            "<Creatives><Creative><Linear><MediaFiles>" + File("https://c.example/a.mp4") +
                            "</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>");
    ASSERT_EQ(many.tracking.impression.size(), kMaxVastUrlsPerList);
    // Surplus URLs are cut from the end, so the earliest stay.
    EXPECT_EQ(many.tracking.impression.front(), "https://t.example/i0");

    // Merge has to keep the same bound as Parse. Joining a full list to a full one would otherwise
    // double it, and a chain of wrappers would add more at each level.
    VastTracking merged = many.tracking;
    merged.Merge(many.tracking);
    EXPECT_EQ(merged.impression.size(), kMaxVastUrlsPerList);

    // The comment's spaces alone fill the limit, so the markup around them takes the document past
    // it. Apart from its size it is well-formed and holds a playable mp4, so no other rule
    // explains the refusal.
    const std::string padded =
        InLine(File("https://c.example/a.mp4"), "<!--" + std::string(kMaxVastDocumentBytes, ' ') + "-->");
    const VastDocument big = VastDocument::Parse(padded);
    EXPECT_FALSE(big.hasMedia());
    EXPECT_NE(big.error.find("1 MiB"), std::string::npos) << big.error;
}

// A hostile document nests as deep as its size allows; reading it must not use the stack per level.
TEST(VastDocumentTest, ADeeplyNestedDocumentIsReadSafely) {
    // Dividing by 10 rather than 9 leaves about a tenth of the limit for the root tags. The
    // document thus stays within the size bound and is really parsed, not turned away for its
    // length.
    const size_t depth = kMaxVastDocumentBytes / 10;  // "<Ad></Ad>" is 9 bytes
    std::string xml = "<VAST>";
    for (size_t i = 0; i < depth; ++i) xml += "<Ad>";
    // Every level is closed again, because the test expects a well-formed document and not an
    // early stop at a syntax error.
    for (size_t i = 0; i < depth; ++i) xml += "</Ad>";
    xml += "</VAST>";
    const VastDocument doc = VastDocument::Parse(xml);
    EXPECT_TRUE(doc.wellFormed);
    EXPECT_FALSE(doc.hasMedia());
}

// The XML reader expands no entities it was not given: a document defining its own gets nothing.
TEST(VastDocumentTest, DefinedEntitiesAreNotExpanded) {
    // The entity's value is itself a good mp4 URL, so if it were expanded the document would have
    // media and the test would fail.
    const VastDocument doc = VastDocument::Parse(
        "<?xml version=\"1.0\"?><!DOCTYPE VAST [<!ENTITY u \"https://cdn.example/ad.mp4\">]>" +
        InLine(File("&u;")));
    EXPECT_FALSE(doc.hasMedia());
}

}  // namespace
