#include "dev_backend/AdRequestLog.h"

namespace dev_backend {

namespace {

template <typename T>
void PushBounded(std::deque<T>& list, T item) {
    list.push_back(std::move(item));
    if (list.size() > kMaxAdRequestRecords) list.pop_front();
}

}  // namespace

void AdRequestLog::RecordTag(const std::string& name, const Query& query) {
    Tag tag{name, {}};
    for (const auto& [key, value] : query) {
        if (tag.query.size() >= kMaxRecordedQueryFields) break;
        tag.query.emplace(key, value);  // keeps the first of a repeated key
    }
    std::lock_guard lock(mutex_);
    PushBounded(tags_, std::move(tag));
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
    return {{"tags", std::move(tags)}, {"tracking", std::move(tracking)}};
}

}  // namespace dev_backend
