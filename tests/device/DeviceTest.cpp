// The device: haptic taps counted and logged, media volume in 15 steps, quitting, and the
// identity, scripted or this machine's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/device/Uuid.h"
#include "support/ScopedTempDir.h"

using namespace engine;

namespace {

// Drives the static Device functions and checks the state they leave behind: tap count and hook,
// clamped volume, quit request and identity. Since that state is global, several tests call
// Engine::ResetForTests midway, both to imitate a fresh start and to prove that counts, hooks and
// scripted values go back. The identity tests write small files into a temporary folder and pass
// them to the parser or the loader. A failed id read gives empty text plus a message in the error
// string.
class DeviceTest : public EngineTest {};

TEST_F(DeviceTest, HapticTapsAreCountedAndLoggedAtDebug) {
    LogCapture log;
    Device::HapticLight();
    Device::HapticLight();
    EXPECT_EQ(Device::hapticCount(), 2);
    EXPECT_EQ(log.Count("haptic tap"), 2u);
    // Only lines that mention haptic are held to Debug, so another message caught by the capture
    // cannot fail the test.
    for (const LogLine& line : log.Lines())
        if (line.text.find("haptic") != std::string::npos) {
            EXPECT_EQ(line.level, LogLevel::Debug);
        }
    Engine::ResetForTests();
    EXPECT_EQ(Device::hapticCount(), 0);
}

// The desktop hangs its controller rumble here: every tap reaches it, already counted, until
// it is taken away or the engine is reset.
TEST_F(DeviceTest, TapsReachTheHookAfterCountingUntilItIsRemoved) {
    std::vector<int> countsSeen;
    // The hook reads the counter itself, so recording 1 and 2 proves the count goes up first. A
    // hook called before counting would record 0 and 1.
    Device::SetHapticHook([&] { countsSeen.push_back(Device::hapticCount()); });
    Device::HapticLight();
    Device::HapticLight();
    EXPECT_EQ(countsSeen, (std::vector<int>{1, 2}));
    Device::SetHapticHook(nullptr);
    Device::HapticLight();
    // This hook would add -1 to the list, so the unchanged {1, 2} below shows that the reset
    // removed it.
    Device::SetHapticHook([&] { countsSeen.push_back(-1); });
    Engine::ResetForTests();
    Device::HapticLight();
    EXPECT_EQ(countsSeen, (std::vector<int>{1, 2}));
    // Three taps came before the reset and one after it. A count of 1 shows the reset cleared the
    // counter and that counting needs no hook.
    EXPECT_EQ(Device::hapticCount(), 1);
}

TEST_F(DeviceTest, MediaVolumeStaysInItsStepsAndReportsChanges) {
    std::vector<int> seen;
    Device::onMediaVolumeChanged.Connect([&](int v) { seen.push_back(v); });
    // The first 3 is reported, the second changes nothing and stays silent, 99 is clamped to 15,
    // -4 to 0, and the maximum goes back to 15. Five calls therefore give four reports.
    const int tries[] = {3, 3, 99, -4, Device::kMaxMediaVolume};
    for (int v : tries) Device::SetMediaVolume(v);
    EXPECT_EQ(seen, (std::vector<int>{3, 15, 0, 15}));
    EXPECT_EQ(Device::mediaVolume(), 15);
}

TEST_F(DeviceTest, ScriptedFactsAndQuit) {
    Device::advertisingId = "abc";
    Device::osRelease = "13";
    EXPECT_FALSE(Application::isQuitRequested());
    Device::Quit();
    EXPECT_TRUE(Application::isQuitRequested());
    Engine::ResetForTests();
    EXPECT_EQ(Device::advertisingId, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Device::osRelease, "14");
    EXPECT_FALSE(Application::isQuitRequested());
}

TEST_F(DeviceTest, OsReleaseVersionIdTable) {
    // Each row is a whole file's text and the value expected from it. The key must start its line
    // and match in full, a matching pair of single or double quotes is stripped, a lone quote is
    // kept, and a trailing carriage return is dropped. The last line needs no newline.
    const std::pair<const char*, const char*> cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
         "VERSION=\"12 (bookworm)\"\nID=debian\n",
         "12"},
        {"NAME=Ubuntu\nVERSION_ID='22.04'\n", "22.04"},
        {"VERSION_ID=39", "39"},
        {"  VERSION_ID = \"3.19.1\"\r\n", ""},  // no spaces around '=' in this format
        {"VERSION_ID=\"3.19.1\"\r\nID=alpine", "3.19.1"},
        {"# VERSION_ID=1\nVERSION_CODENAME=trixie\n", ""},  // testing: no VERSION_ID
        {"XVERSION_ID=7\nVERSION_IDS=8\n", ""},
        {"VERSION_ID=\"\"\n", ""},
        {"VERSION_ID=\"unbalanced\n", "\"unbalanced"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Device::OsReleaseVersionId(text), expected) << text;
    // An overlong value is refused as a whole and gives empty text; it is not cut down to fit.
    EXPECT_EQ(Device::OsReleaseVersionId("VERSION_ID=" + std::string(65, '9')), "");
}

TEST_F(DeviceTest, OsReleaseFallsBackFileByFileThenToTheKernel) {
    engine::test::ScopedTempDir dir("osrelease");
    std::ofstream(dir.Path() / "etc") << "NAME=Debian\nVERSION_CODENAME=trixie\n";
    std::ofstream(dir.Path() / "usr") << "VERSION_ID=\"13\"\n";
    // The version line sits behind 70 KiB of filler, so a reader that took in the whole file would
    // return 1.
    std::ofstream(dir.Path() / "huge") << std::string(70 * 1024, '#') << "\nVERSION_ID=1\n";
    // The first path does not exist and the second has no VERSION_ID, so both kinds of failure
    // must move on to the third.
    EXPECT_EQ(Device::DesktopOsRelease({dir.Path() / "missing", dir.Path() / "etc", dir.Path() / "usr"}),
              "13");
    const std::string kernel = Device::DesktopOsRelease({dir.Path() / "missing", dir.Path() / "huge"});
    EXPECT_FALSE(kernel.empty());
    EXPECT_LE(kernel.size(), 64u);
    // An empty list goes straight to the fallback. Getting the same text as above shows that the
    // missing and oversized files added nothing to it.
    EXPECT_EQ(Device::DesktopOsRelease({}), kernel);
}

TEST_F(DeviceTest, AdvertisingIdIsMadeOnceAndKept) {
    engine::test::ScopedTempDir dir("advid");
    Device::UseDesktopIdentity(dir.Path());
    EXPECT_EQ(Device::appVersionName, Device::BuildVersion());
    EXPECT_FALSE(Device::osRelease.empty());

    std::string error;
    const std::string id = Device::ReadAdvertisingId(&error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(Uuid::IsV4(id)) << id;
    std::stringstream kept;
    kept << std::ifstream(dir.Path() / "advertising_id").rdbuf();
    EXPECT_EQ(kept.str(), id + "\n");

    // A later start (a fresh process) reads the same id back.
    Engine::ResetForTests();
    // The reset drops the identity held in memory, so the folder has to be named again. An equal
    // id can then only have come from the file.
    Device::UseDesktopIdentity(dir.Path());
    EXPECT_EQ(Device::ReadAdvertisingId(&error), id);
    EXPECT_EQ(error, "");

    Engine::ResetForTests();  // back to the scripted id, no file read
    EXPECT_EQ(Device::ReadAdvertisingId(&error), "00000000-0000-0000-0000-000000000000");
}

TEST_F(DeviceTest, AdvertisingIdFailuresAreReportedAndGiveEmptyText) {
    engine::test::ScopedTempDir dir("advid_bad");
    // A plain file stands where a folder is expected, so no id file can be opened or created
    // beneath it. The first row and the last check both rely on this.
    std::ofstream(dir.Path() / "not-a-folder") << "x";
    struct Case {
        const char* name;
        const char* content;  // null: no file made
        // A fragment to look for in the message, not the whole of it.
        const char* error;
    };
    const Case cases[] = {
        {"not-a-folder/advertising_id", nullptr, "not-a-folder/advertising_id"},
        {"damaged", "not an id\n", "damaged: damaged: expected one UUID"},
        {"empty", "", "empty: damaged: expected one UUID"},
        {"zeros", "00000000-0000-0000-0000-000000000000\n", "zeros: damaged"},
        {"folder", nullptr, "folder: is a directory"},
    };
    std::filesystem::create_directories(dir.Path() / "folder");
    for (const Case& c : cases) {
        const auto file = dir.Path() / c.name;
        if (c.content) std::ofstream(file) << c.content;
        std::string error;
        EXPECT_EQ(Device::LoadOrCreateAdvertisingId(file, &error), "") << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // The message must stay on one line even though some of the damaged contents hold a
        // newline.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::stringstream kept;  // a damaged id is left for a person to look at, not replaced
    kept << std::ifstream(dir.Path() / "damaged").rdbuf();
    EXPECT_EQ(kept.str(), "not an id\n");

    std::ofstream(dir.Path() / "huge") << std::string(100000, 'a');
    std::string error;
    EXPECT_EQ(Device::LoadOrCreateAdvertisingId(dir.Path() / "huge", &error), "");
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;

    // Blanks and line endings around the id are trimmed before it is checked, and the returned
    // text does not include them.
    std::ofstream(dir.Path() / "spaced") << "  123e4567-e89b-42d3-a456-426614174000 \r\n";
    EXPECT_EQ(Device::LoadOrCreateAdvertisingId(dir.Path() / "spaced", &error),
              "123e4567-e89b-42d3-a456-426614174000");

    // The running game reads through the same rule: an unwritable data folder gives empty text.
    Device::UseDesktopIdentity(dir.Path() / "not-a-folder");
    EXPECT_EQ(Device::ReadAdvertisingId(&error), "");
    EXPECT_NE(error.find("not-a-folder/advertising_id"), std::string::npos) << error;
    // The failure shows in the field too: it is left empty and does not keep the scripted id.
    EXPECT_EQ(Device::advertisingId, "");
}

}  // namespace
