// The ordered live list: removals in any pattern keep the survivors in the order they were added, and the
// places it hands back stay right for the removals that follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/InstanceRegistry.h"

namespace engine {
namespace {

struct Listed {
    int id = 0;
    int slot = -1;
};

using Registry = InstanceRegistry<Listed>;

std::vector<int> Ids() {
    std::vector<int> ids;
    for (const Listed* l : Registry::AllOrdered<&Listed::slot>()) ids.push_back(l->id);
    return ids;
}

struct RemovalCase {
    const char* name;
    std::vector<int> removeFirst;   // removed, then the list is read
    std::vector<int> removeSecond;  // removed after that read, through the places it handed out
    std::vector<int> want;
};

TEST(InstanceRegistry, OrderedRemovalKeepsTheOthersInOrder) {
    const RemovalCase cases[] = {
        {"first", {0}, {}, {1, 2, 3, 4, 5}},         {"last", {5}, {}, {0, 1, 2, 3, 4}},
        {"every other", {0, 2, 4}, {}, {1, 3, 5}},   {"twice is once", {3, 3}, {}, {0, 1, 2, 4, 5}},
        {"all of them", {5, 0, 3, 1, 4, 2}, {}, {}}, {"again after a read", {1, 4}, {5, 0}, {2, 3}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Listed> items(6);
        for (int i = 0; i < 6; ++i) {
            items[static_cast<size_t>(i)].id = i;
            Registry::AddOrdered<&Listed::slot>(&items[static_cast<size_t>(i)]);
        }
        Registry::AddOrdered<&Listed::slot>(&items[2]);  // already listed: stays once
        for (int i : c.removeFirst) Registry::RemoveOrdered<&Listed::slot>(&items[static_cast<size_t>(i)]);
        Ids();
        for (int i : c.removeSecond) Registry::RemoveOrdered<&Listed::slot>(&items[static_cast<size_t>(i)]);
        EXPECT_EQ(Ids(), c.want);
        for (const Listed* l : Registry::AllOrdered<&Listed::slot>())
            EXPECT_EQ(Registry::AllOrdered<&Listed::slot>()[static_cast<size_t>(l->slot)], l);
        // Re-adding goes to the end, and the list empties cleanly for the next case.
        Registry::RemoveOrdered<&Listed::slot>(&items[0]);
        Registry::AddOrdered<&Listed::slot>(&items[0]);
        EXPECT_EQ(Ids().back(), 0);
        for (Listed& l : items) Registry::RemoveOrdered<&Listed::slot>(&l);
        EXPECT_TRUE(Ids().empty());
        for (const Listed& l : items) EXPECT_EQ(l.slot, -1);
    }
}

}  // namespace
}  // namespace engine
