// Base of everything the engine can destroy: scene objects and their components. Each live
// object owns a slot in one table so that weak handles can tell when it is gone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t handleIndex() const { return handleIndex_; }
    uint32_t handleGeneration() const { return handleGeneration_; }

private:
    uint32_t handleIndex_ = 0;
    uint32_t handleGeneration_ = 0;
};

// Slot table behind Ref<T>. Generation 0 never names a live object, so a default Ref is null.
class ObjectTable {
public:
    static Object* Lookup(uint32_t index, uint32_t generation) {
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.object : nullptr;
    }
    static size_t LiveCount() { return live_; }

private:
    friend class Object;
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static void Register(Object* o, uint32_t& index, uint32_t& generation);
    static void Unregister(uint32_t index);

    static std::vector<Slot> slots_;  // slot 0 stays empty
    static std::vector<uint32_t> free_;
    static size_t live_;
};

}  // namespace engine
