// The backend's rows in SQLite: uploaded scores and the device ids. Every write is committed
// before the caller answers, so an acknowledged write survives a killed process.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dev_backend {

struct ScoreUpload {
    std::int32_t gameId = 0;
    std::string player;
    std::int32_t score = 0;
    std::string ip;
    std::string ua;
};

struct RankedScore {
    std::string player;
    std::int32_t score = 0;
};

class ScoreStore {
  public:
    // Opens (creating when missing) the database; nullptr and a one-line reason on failure.
    static std::unique_ptr<ScoreStore> Open(const std::filesystem::path& file, std::string& error);
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // The new row's id, or nullopt when the row could not be committed.
    std::optional<std::int64_t> SaveScore(const ScoreUpload& upload);
    // Highest first; equal scores in upload order. Nullopt on a database error.
    std::optional<std::vector<RankedScore>> TopScores(std::int32_t gameId, int limit);
    bool StoreDevice(std::int64_t radioId, const std::string& deviceId, const std::string& ip);

  private:
    explicit ScoreStore(sqlite3* db) : db_(db) {}
    bool Prepare(std::string& error);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_score_ = nullptr;
    sqlite3_stmt* top_scores_ = nullptr;
    sqlite3_stmt* upsert_device_ = nullptr;
};

}  // namespace dev_backend
