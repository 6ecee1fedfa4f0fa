// What the ad clients asked for: each ad-tag request with its query, each tracking request and
// each request of the development ad network with its answer, the newest kept, for tests to read
// through the admin request.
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
    // answer: "ready", "fill", "no_fill", "error", "recorded", "fault", ...; adId for a fill.
    void RecordAdNetwork(const std::string& path, const Query& query, const std::string& answer,
                         const std::string& adId = {});

    // {"tags":[{"name":..,"query":{..}}..],"tracking":[{"ad":..,"event":..}..],
    //  "ads":[{"path":..,"query":{..},"answer":..,"ad_id":..}..]}, oldest first.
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
    struct AdNetworkRequest {
        std::string path;
        std::map<std::string, std::string> query;
        std::string answer;
        std::string adId;
    };

    mutable std::mutex mutex_;
    std::deque<Tag> tags_;
    std::deque<Tracking> tracking_;
    std::deque<AdNetworkRequest> ads_;
};

}  // namespace dev_backend
