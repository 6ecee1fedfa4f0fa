// The answer text of each game's top list, kept until the next upload: a burst of clients asking
// for the same list then reads shared text instead of queueing on the database.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

namespace dev_backend {

class TopListCache {
  public:
    using Builder = std::function<std::optional<std::string>()>;

    // The cached text, else build's (kept unless an upload came in while it was built).
    std::shared_ptr<const std::string> Get(std::int32_t gameId, const Builder& build);
    // Call after an upload has been committed.
    void Invalidate();

  private:
    std::shared_mutex mutex_;
    std::uint64_t generation_ = 0;
    std::map<std::int32_t, std::shared_ptr<const std::string>> texts_;
};

}  // namespace dev_backend
