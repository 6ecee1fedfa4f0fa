// Random version 4 identifiers and their check.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/device/Uuid.h"

using engine::Uuid;

namespace {

// Checks how version 4 ids are made and recognised, and the 32-bit hash against fixed values. New
// ids are passed through IsV4, so the table in the second test also settles what the first one
// proves.
TEST(Uuid, NewIdsAreVersionFourAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = Uuid::NewV4();
        ASSERT_TRUE(Uuid::IsV4(id)) << id;
        // IsV4 accepts capitals as well, so the lower-case form of new ids needs a check of its
        // own.
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, CheckTable) {
    const std::pair<const char*, bool> cases[] = {
        {"123e4567-e89b-42d3-a456-426614174000", true},   {"123E4567-E89B-42D3-B456-426614174000", true},
        {"123e4567-e89b-12d3-a456-426614174000", false},  // version 1
        {"123e4567-e89b-42d3-c456-426614174000", false},  // not the RFC variant
        {"123e4567e89b42d3a456426614174000", false},      {"123e4567-e89b-42d3-a456-42661417400", false},
        {"123e4567-e89b-42d3-a456-4266141740000", false}, {"123e4567-e89b-42d3-a456-42661417400g", false},
        {"00000000-0000-0000-0000-000000000000", false},  {"", false},
    };
    for (const auto& [text, good] : cases) EXPECT_EQ(Uuid::IsV4(text), good) << text;
}

TEST(Uuid, Hash32IsFnv1a) {
    // With no bytes to mix in, FNV-1a returns its starting value, the offset basis.
    EXPECT_EQ(Uuid::Hash32(""), 2166136261u);
    EXPECT_EQ(Uuid::Hash32("a"), 0xe40c292cu);
    EXPECT_EQ(Uuid::Hash32("foobar"), 0xbf9cf968u);
}

}  // namespace
