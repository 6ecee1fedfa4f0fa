// Object arena: blocks per class, line-aligned big blocks, reuse of freed blocks by their own class
// only, heap fallback for big objects, a crowd's components of one class packed together, objects
// made cold kept apart, and a new scene's objects handed out in order after the old one's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectArena.h"
#include "platform/physics/SphereCollider.h"

using engine::ObjectArena;

namespace {

class ObjectArenaTest : public EngineTest {};

// Pools live as long as the process, as the engine's do: their slabs are never given back.
ObjectArena::Pool& MakePool(size_t objectSize) {
    static auto* pools = new std::deque<ObjectArena::Pool>;  // never destroyed
    return pools->emplace_back(
        ObjectArena::Pool{ObjectArena::BlockSize(objectSize), nullptr, nullptr, nullptr, false});
}

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

class ArenaProbe : public engine::Component {
  public:
    explicit ArenaProbe(bool fail) {
        if (fail) throw std::runtime_error("refused");
    }
    char payload[40] = {};
};

}  // namespace

TEST_F(ObjectArenaTest, BlocksAreAlignedSizedAndHandedOutInAddressOrder) {
    struct SizeCase {
        size_t size;
        size_t block;
        size_t alignment;
    };
    const SizeCase cases[] = {
        {1, 16, 16},   {16, 16, 16},   {17, 32, 16},     {64, 64, 16},
        {65, 128, 64}, {152, 192, 64}, {2048, 2048, 64},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(ObjectArena::BlockSize(c.size), c.block);
        ObjectArena::Pool& pool = MakePool(c.size);
        std::vector<void*> blocks;
        for (int i = 0; i < 40; ++i) blocks.push_back(ObjectArena::Allocate(pool, c.size));
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(Address(blocks[i]) % c.alignment, 0u);
            // Within a slab each block follows the last; a new slab may start anywhere.
            if (i > 0 && Address(blocks[i]) / ObjectArena::kSlabBytes ==
                             Address(blocks[i - 1]) / ObjectArena::kSlabBytes) {
                EXPECT_EQ(Address(blocks[i]) - Address(blocks[i - 1]), c.block);
            }
        }
        for (void* b : blocks) ObjectArena::Free(b, c.size);
    }
}

TEST_F(ObjectArenaTest, AFreedBlockGoesBackToItsOwnPoolOnly) {
    ObjectArena::Pool& first = MakePool(48);
    ObjectArena::Pool& second = MakePool(48);
    void* a = ObjectArena::Allocate(first, 48);
    void* b = ObjectArena::Allocate(second, 48);
    ObjectArena::Free(a, 48);
    ObjectArena::Free(b, 48);
    // Same size, yet each pool gets back its own block: the slab names its pool.
    EXPECT_EQ(ObjectArena::Allocate(second, 48), b);
    EXPECT_EQ(ObjectArena::Allocate(first, 48), a);
    // Most recently freed first.
    void* c = ObjectArena::Allocate(first, 48);
    ObjectArena::Free(a, 48);
    ObjectArena::Free(c, 48);
    EXPECT_EQ(ObjectArena::Allocate(first, 48), c);
    EXPECT_EQ(ObjectArena::Allocate(first, 48), a);
    ObjectArena::Free(a, 48);
    ObjectArena::Free(b, 48);
    ObjectArena::Free(c, 48);
    ObjectArena::Free(nullptr, 48);  // ignored
}

TEST_F(ObjectArenaTest, ObjectsTooBigForSlabsUseTheGeneralHeap) {
    constexpr size_t big = ObjectArena::kLargest + 1;
    ObjectArena::Pool& pool = MakePool(big);
    const size_t slabs = ObjectArena::SlabCount();
    void* a = ObjectArena::Allocate(pool, big);
    EXPECT_EQ(ObjectArena::SlabCount(), slabs);
    EXPECT_EQ(pool.next, nullptr) << "no slab was cut for it";
    static_cast<char*>(a)[big - 1] = 1;  // the whole block is usable
    ObjectArena::Free(a, big);
    EXPECT_EQ(pool.free, nullptr) << "a heap block never joins a pool";
}

TEST_F(ObjectArenaTest, AComponentWhoseConstructorThrowsGivesItsBlockBack) {
    engine::GameObject* go = engine::GameObject::Create("probe");
    const size_t components = go->components().size();
    EXPECT_THROW(go->AddComponent<ArenaProbe>(true), std::runtime_error);
    EXPECT_EQ(go->components().size(), components);
#if defined(__SANITIZE_ADDRESS__)
    // Heap blocks here: the sanitizer itself reports one that is never given back.
    EXPECT_NE(go->AddComponent<ArenaProbe>(false), nullptr);
#else
    void* returned = ObjectArena::PoolFor<ArenaProbe>().free;
    ASSERT_NE(returned, nullptr) << "the refused object's block is back in its pool";
    EXPECT_EQ(static_cast<void*>(go->AddComponent<ArenaProbe>(false)), returned);
#endif
}

TEST_F(ObjectArenaTest, ACrowdsComponentsOfOneClassArePackedTogether) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every object has its own heap block";
#else
    // Each member also has a collider and its own object and transform, as a runner does; on
    // the general heap they would interleave and spread the probes over the whole crowd's memory.
    constexpr size_t kMembers = 300;
    std::set<uintptr_t> slabs;
    for (size_t i = 0; i < kMembers; ++i) {
        engine::GameObject* go = engine::GameObject::Create("member");
        go->AddComponent<engine::SphereCollider>();
        slabs.insert(Address(go->AddComponent<ArenaProbe>(false)) / ObjectArena::kSlabBytes);
    }
    const size_t block = ObjectArena::BlockSize(sizeof(ArenaProbe));
    const size_t perSlab = (ObjectArena::kSlabBytes - ObjectArena::kLine) / block;
    EXPECT_LE(slabs.size(), (kMembers + perSlab - 1) / perSlab + 1);
#endif
}

TEST_F(ObjectArenaTest, ObjectsMadeColdLeaveTheRestPackedAndKeepWorkingHandles) {
    // Each member hangs spare children made cold, as a runner does its spare skins: the spares
    // must never share a slab with the members' own parts.
    constexpr size_t kMembers = 64;
    std::vector<engine::Transform*> members;
    std::vector<engine::Ref<engine::GameObject>> spares;
    for (size_t i = 0; i < kMembers; ++i) {
        engine::GameObject* go = engine::GameObject::Create("member");
        members.push_back(go->transform());
        engine::ObjectArena::ColdScope cold;
        for (int k = 0; k < 3; ++k) spares.emplace_back(engine::GameObject::Create("spare", go->transform()));
    }
#if !defined(__SANITIZE_ADDRESS__)  // there every object has its own heap block
    std::set<uintptr_t> memberSlabs, spareSlabs;
    for (engine::Transform* t : members) memberSlabs.insert(Address(t) / ObjectArena::kSlabBytes);
    for (const auto& spare : spares) {
        spareSlabs.insert(Address(spare.Get()->transform()) / ObjectArena::kSlabBytes);
        spareSlabs.insert(Address(spare.Get()) / ObjectArena::kSlabBytes);
    }
    for (uintptr_t slab : memberSlabs) EXPECT_EQ(spareSlabs.count(slab), 0u);
#endif
    for (const auto& spare : spares) ASSERT_NE(spare.Get(), nullptr);
    engine::GameObject* gone = spares.front().Get();
    const uint32_t slot = gone->handleIndex();
    engine::DestroyImmediate(gone);
    EXPECT_EQ(spares.front().Get(), nullptr);
    engine::ObjectArena::ColdScope cold;
    bool reused = false;
    for (int i = 0; i < 64 && !reused; ++i)
        reused = engine::GameObject::Create("again")->handleIndex() == slot;
    ASSERT_TRUE(reused) << "the test must land a new cold object in the freed slot";
    EXPECT_EQ(spares.front().Get(), nullptr) << "a stale handle never resurrects through the cold slots";
    EXPECT_NE(spares.back().Get(), nullptr);
}

TEST_F(ObjectArenaTest, AfterASceneHasGoneItsBlocksAndSlotsAreHandedOutInOrder) {
    // Torn down in some scattered order, a scene leaves its blocks and handle slots on the free
    // lists in that order; the next scene's crowd must still come out side by side. The big
    // crowd spans several slabs and chunks, so the sort works on more than one digit.
    for (const size_t members : {size_t{96}, size_t{30000}}) {
        SCOPED_TRACE(members);
        std::vector<engine::GameObject*> first;
        for (size_t i = 0; i < members; ++i) first.push_back(engine::GameObject::Create("first"));
        std::mt19937 rng(7);
        std::shuffle(first.begin(), first.end(), rng);
        for (engine::GameObject* go : first) engine::DestroyImmediate(go);
        engine::Engine::ResetForTests();  // the scene goes, as at a level change

        std::vector<engine::GameObject*> next;
        for (size_t i = 0; i < members; ++i) next.push_back(engine::GameObject::Create("next"));
        size_t ascendingSlots = 0, ascendingBlocks = 0;
        for (size_t i = 1; i < members; ++i) {
            ascendingSlots += next[i]->handleIndex() > next[i - 1]->handleIndex();
            ascendingBlocks += Address(next[i]->transform()) > Address(next[i - 1]->transform());
        }
        EXPECT_EQ(ascendingSlots, members - 1);
#if !defined(__SANITIZE_ADDRESS__)  // there every object has its own heap block
        EXPECT_EQ(ascendingBlocks, members - 1);
#endif
        engine::Engine::ResetForTests();
    }
}
