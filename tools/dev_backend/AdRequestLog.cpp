#include "dev_backend/AdRequestLog.h"

namespace dev_backend {

namespace {

template <typename T>
void PushBounded(std::deque<T>& list, T item) {
    list.push_back(std::move(item));
    if (list.size() > kMaxAdRequestRecords) list.pop_front();
}

std::map<std::string, std::string> BoundedQuery(const AdRequestLog::Query& query) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : query) {
        if (out.size() >= kMaxRecordedQueryFields) break;
        out.emplace(key, value);  // keeps the first of a repeated key
    }
    return out;
}

}  // namespace

void AdRequestLog::RecordTag(const std::string& name, const Query& query) {
    Tag tag{name, BoundedQuery(query)};
    std::lock_guard lock(mutex_);
    PushBounded(tags_, std::move(tag));
}

void AdRequestLog::RecordAdNetwork(const std::string& path, const Query& query, const std::string& answer,
                                   const std::string& adId) {
    AdNetworkRequest request{path, BoundedQuery(query), answer, adId};
    std::lock_guard lock(mutex_);
    PushBounded(ads_, std::move(request));
}

void AdRequestLog::RecordTracking(const std::string& ad, const std::string& event) {
    std::lock_guard lock(mutex_);
    PushBounded(tracking_, Tracking{ad, event});
}

nlohmann::json AdRequestLog::ToJson() const {
    std::lock_guard lock(mutex_);
    auto tags = nlohmann::json::array();
    for (const auto& tag : tags_) tags.push_back({{"name", tag.name}, {"query", tag.query}});
    auto tracking = nlohmann::json::array();
    for (const auto& t : tracking_) tracking.push_back({{"ad", t.ad}, {"event", t.event}});
    auto ads = nlohmann::json::array();
    for (const auto& a : ads_)
        ads.push_back({{"path", a.path}, {"query", a.query}, {"answer", a.answer}, {"ad_id", a.adId}});
    return {{"tags", std::move(tags)}, {"tracking", std::move(tracking)}, {"ads", std::move(ads)}};
}

}  // namespace dev_backend
