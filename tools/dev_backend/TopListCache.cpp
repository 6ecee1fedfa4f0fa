#include "dev_backend/TopListCache.h"

#include <mutex>

namespace dev_backend {

std::shared_ptr<const std::string> TopListCache::Get(std::int32_t gameId, const Builder& build) {
    std::uint64_t generation;
    {
        std::shared_lock lock(mutex_);
        if (auto it = texts_.find(gameId); it != texts_.end()) return it->second;
        generation = generation_;
    }
    auto text = build();
    if (!text) return nullptr;
    auto shared = std::make_shared<const std::string>(std::move(*text));
    std::unique_lock lock(mutex_);
    // An upload meanwhile may be missing from what was read, so only an unchanged store is kept.
    if (generation == generation_) texts_[gameId] = shared;
    return shared;
}

void TopListCache::Invalidate() {
    std::unique_lock lock(mutex_);
    ++generation_;
    texts_.clear();
}

}  // namespace dev_backend
