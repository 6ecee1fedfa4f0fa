/*
 * Runs RunVastCheck on files in a temporary directory and compares its return code, output line
 * and error text. One table covers documents that could be read: 0 when something plays, 1 when
 * nothing does. A second test covers paths that cannot be taken in, which give 2 and no output
 * line. Wherever a reason is expected, it must start with the file's path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "services/ads/VastCheck.h"
#include "support/ScopedTempDir.h"

using Nembra::OrvDigital::kMaxVastDocumentBytes;
using Nembra::OrvDigital::RunVastCheck;

namespace {

// The temporary stream closes at the end of the statement, so the bytes are written before the
// check opens the file. Binary mode keeps the size exactly as given.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

const char* const kInLine =
    "<VAST version=\"3.0\"><Ad><InLine><Creatives><Creative><Linear><MediaFiles>"
    "<MediaFile width=\"%W\" height=\"360.5\"><![CDATA[ https://c.example/a.mp3?x=1 ]]></MediaFile>"
    "</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";

std::string InLineWidth(const std::string& width) {
    std::string xml = kInLine;
    xml.replace(xml.find("%W"), 2, width);
    return xml;
}

struct CheckCase {
    const char* name;
    std::string xml;
    int rc;
    std::string line;
    bool reason;  // a reason on stderr
};

TEST(VastCheckTest, PrintsOneLineAndTellsWhetherAnythingPlays) {
    const engine::test::ScopedTempDir dir("vastcheck");
    // The wrapper row gives 1 without a reason on stderr, unlike the two rows after it, and its
    // URL comes out with the entity decoded.
    const std::vector<CheckCase> cases = {
        {"audio with sizes", InLineWidth("640"), 0,
         "vast media=https://c.example/a.mp3?x=1 format=audio width=640 height=360.5 wrappers=0", false},
        {"sizes not both numbers", InLineWidth("wide"), 0,
         "vast media=https://c.example/a.mp3?x=1 format=audio width=none height=none wrappers=0", false},
        {"wrapper",
         "<VAST><Ad><Wrapper><VASTAdTagURI>\n https://ads.example/n?a=1&amp;b=2 "
         "</VASTAdTagURI></Wrapper></Ad></VAST>",
         1,
         "vast media=none format=none width=none height=none wrappers=1 "
         "wrapper=https://ads.example/n?a=1&b=2",
         false},
        {"broken", "<VAST><Ad>", 1, "vast media=none format=none width=none height=none wrappers=0", true},
        {"no media", "<VAST version=\"4.1\"/>", 1,
         "vast media=none format=none width=none height=none wrappers=0", true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.Path() / "ad.xml";
        Write(file, c.xml);
        std::string out, err;
        EXPECT_EQ(RunVastCheck(file, &out, &err), c.rc);
        EXPECT_EQ(out, c.line + "\n");
        if (c.reason) {
            // With position 0, rfind can match at the start alone, so this is a starts-with test.
            EXPECT_EQ(err.rfind(file.string() + ": ", 0), 0u) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(VastCheckTest, AFileThatCannotBeReadIsNamed) {
    const engine::test::ScopedTempDir dir("vastcheck");
    const auto big = dir.Path() / "big.xml";
    // One byte over the limit, so that a bound off by one would let it through.
    Write(big, std::string(kMaxVastDocumentBytes + 1, ' '));
    for (const auto& file : {dir.Path() / "missing.xml", dir.Path(), big}) {
        SCOPED_TRACE(file.string());
        std::string out, err;
        EXPECT_EQ(RunVastCheck(file, &out, &err), 2);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err.rfind(file.string() + ": ", 0), 0u) << err;
    }
}

}  // namespace
