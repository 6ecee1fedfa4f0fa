// What the ad clients asked for: each ad-tag request with its query and each tracking request,
// the newest kept, for tests to read through the admin request.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace dev_backend {

inline constexpr std::size_t kMaxAdRequestRecords = 1000;
inline constexpr std::size_t kMaxRecordedQueryFields = 64;

class AdRequestLog {
  public:
    using Query = std::multimap<std::string, std::string>;

    // The first value of a repeated field is kept; fields past the bound are dropped.
    void RecordTag(const std::string& name, const Query& query);
    void RecordTracking(const std::string& ad, const std::string& event);

    // {"tags":[{"name":..,"query":{..}}..],"tracking":[{"ad":..,"event":..}..]}, oldest first.
    nlohmann::json ToJson() const;

  private:
    struct Tag {
        std::string name;
        std::map<std::string, std::string> query;
    };
    struct Tracking {
        std::string ad;
        std::string event;
    };

    mutable std::mutex mutex_;
    std::deque<Tag> tags_;
    std::deque<Tracking> tracking_;
};

}  // namespace dev_backend
