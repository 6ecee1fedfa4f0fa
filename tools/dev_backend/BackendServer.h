// The loopback HTTP(S) server: the game's endpoints, the fault modes and the admin request.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dev_backend/AdNetworkConfig.h"
#include "dev_backend/AdRequestLog.h"
#include "dev_backend/BackendLogFile.h"
#include "dev_backend/CertificateAuthority.h"
#include "dev_backend/FaultTable.h"
#include "dev_backend/ScoreStore.h"
#include "dev_backend/TestMedia.h"
#include "dev_backend/TopListCache.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace dev_backend {

struct BackendSettings {
    int port = 0;  // 0: any free port
    bool http = false;
    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;
    std::filesystem::path mediaDir;  // the ads' media, made there when missing
    std::string ffmpeg = "ffmpeg";
    std::filesystem::path gddFile;  // non-empty: served as the document of kGddGameId
    std::vector<FaultSetting> faults;
    AdUnitTable adUnits;        // the development ad network's settings at start
    std::uint64_t adsSeed = 0;  // of its fill draws
};

inline constexpr std::int32_t kGddGameId = 5;

inline constexpr std::size_t kMaxBodyBytes = 16 * 1024;
inline constexpr std::size_t kTopScoreCount = 20;

class BackendServer {
  public:
    BackendServer(BackendSettings settings, ScoreStore& store);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Makes the certificate when needed and binds the listeners; false and one line on failure.
    bool Start(std::string& error);
    const std::string& BaseUrl() const { return base_url_; }
    const std::string& ProbeUrl() const { return probe_url_; }

    // Serves until RequestStop, then frees waiting handlers and stops every listener.
    void Run();
    // Safe from any thread.
    void RequestStop();

  private:
    class Listener;

    std::unique_ptr<httplib::Server> MakeServer(bool tls, bool probeOnly);
    void AddAdRoutes(httplib::Server& server);
    void AddAdNetworkRoutes(httplib::Server& server);
    void AddAdNetworkAdmin(httplib::Server& server);
    void RecordAdRequest(const httplib::Request& req);
    // The ad-request record and the log file's line of one /ads/ request.
    void RecordAdNetwork(const httplib::Request& req, const std::string& answer, const std::string& detail,
                         const std::string& adId = {});
    void ApplyListenerFaults();
    void NotifyFaultsChanged();

    BackendSettings settings_;
    ScoreStore& store_;
    FaultTable faults_;
    TopListCache top_lists_;
    TestMedia media_;
    AdRequestLog ad_requests_;
    AdNetworkConfig ad_network_;
    BackendLogFile log_file_;
    std::optional<ServerCertificate> certificate_;
    std::unique_ptr<Listener> main_;
    std::unique_ptr<Listener> probe_;  // HTTPS mode only: plain HTTP for "/" and the admin request
    std::string base_url_;
    std::string probe_url_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_requested_ = false;
    bool faults_changed_ = false;
};

}  // namespace dev_backend
