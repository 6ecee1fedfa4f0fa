/*
 * Serves game documents, scores, device ids, test ads and media on the loopback interface, and
 * makes chosen paths fail on request. Start brings up the main listener and, with TLS, a second
 * plain one, both built by MakeServer. Run then blocks its caller, stopping and restarting the
 * main listener as faults change, until RequestStop. A request first passes the pre-routing
 * handler, which records ad traffic and may apply a fault, then its route, and is logged just
 * before the answer leaves. Hanging handlers must be released before the listeners are joined,
 * which Run and the destructor both see to.
 */
#include "dev_backend/BackendServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "dev_backend/AdLoadAnswers.h"
#include "dev_backend/AdTags.h"
#include "dev_backend/ByteRange.h"
#include "dev_backend/ConnectionCloser.h"
#include "dev_backend/FormFields.h"
#include "dev_backend/GameDocuments.h"
#include "dev_backend/LoopbackAddress.h"

namespace dev_backend {

namespace {

// Enough workers for 500 clients at once with room for handlers a test left hanging.
constexpr std::size_t kMainWorkers = 640;
constexpr std::size_t kProbeWorkers = 8;
constexpr int kListenBacklog = 1024;
// Counted in code points, not bytes: 50 characters of four bytes each, 200 bytes in all, still
// fit.
constexpr std::size_t kMaxPlayerCodePoints = 50;
constexpr std::size_t kMaxIpBytes = 64;
constexpr std::size_t kMaxUaBytes = 256;
constexpr std::size_t kMaxDeviceIdBytes = 128;
// This path and the two after it bypass the faults in the pre-routing handler, so a status or hang
// fault set on * still leaves a way to clear it.
constexpr const char* kAdminPath = "/admin/fault";
constexpr const char* kAdRequestsPath = "/admin/ad-requests";
constexpr const char* kAdsAdminPath = "/admin/ads";
constexpr std::string_view kAdNetworkPrefix = "/ads/";
constexpr const char* kAdNetworkName = "tumbleguard-dev";
constexpr const char* kTestVideoPath = "/media/test_video.mp4";
constexpr std::size_t kMaxAdIdBytes = 64;
constexpr std::size_t kMaxAdUnitBytes = 256;
constexpr std::int32_t kMaxAdSizePixels = 10000;
// Compared exactly by /ads/event, whose refusal text spells out the same kinds, so a change here
// needs one there too.
constexpr const char* kAdReportKinds[] = {"impression", "click", "open",       "close",
                                          "reward",     "paid",  "show_failed"};
// The names POST /admin/ads takes beside unit. Its refusal text repeats them, and the values go on
// to ad_network_.Update as name and text pairs.
constexpr const char* kAdSettingFields[] = {"fill", "latency_ms", "mode", "message", "creative"};
constexpr const char* kJson = "application/json";
// RecordAdRequest takes paths apart with these three, while AddAdRoutes spells the same paths out
// in its patterns. They have to change together, or requests are served but not recorded.
constexpr std::string_view kVastPrefix = "/vast/";
constexpr std::string_view kVastSuffix = ".xml";
constexpr std::string_view kTrackingName = "track";

// The listening socket is the library's protected member; this reaches it to deepen the
// backlog, which the library fixes at 5, far too few for a burst of clients.
struct ListeningSocket : httplib::Server {
    // The member is declared in httplib::Server, so the pointer formed through the derived class
    // has the base's type and applies to a plain Server without a cast.
    static socket_t Of(httplib::Server& server) { return (server.*(&ListeningSocket::svr_sock_)).load(); }
};

// Set before routing and read after it on the same worker thread, so concurrent requests do not
// mix their times. The zero value means no start was noted.
thread_local std::chrono::steady_clock::time_point request_start{};

// The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would throw in
// the middle of an answer that echoes client bytes.
std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AnswerJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(JsonText(body), kJson);
}

// The non-empty body also makes the error handler in MakeServer leave this answer as it is instead
// of writing its general reason over it.
void AnswerError(httplib::Response& res, int status, const std::string& message) {
    AnswerJson(res, status, {{"error", message}});
}

// Log lines stay one line each whatever the client put in the path.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c > ' ' && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Three characters and the terminator fill the buffer exactly: a line feed, byte 0x0A,
            // becomes %0A.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Free text (an error message) in a log line: spaces kept, line breaks and controls escaped.
std::string OneLine(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Bytes from 0x80 up pass here, unlike in Printable, so UTF-8 messages stay readable.
        if (c >= ' ' && c != 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Workers of both listeners print through here. The lock keeps their lines from interleaving, and
// the flush hands a line over at once even when stdout is a pipe.
void LogLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads the form fields of one request; the first problem found is the answer.
class Form {
  public:
    // Holds a reference to the request, so a Form must not outlive the handler call it is made in.
    explicit Form(const httplib::Request& req) : req_(req) {}

    // Callers read their fields one after another and test ok() once; a required field's optional
    // may be dereferenced only after that test has passed.
    std::optional<std::int32_t> Int32(const char* name) {
        auto text = Raw(name);
        if (!text) return std::nullopt;
        auto value = ParseInt32(*text);
        if (!value) Fail(name, "not a whole number within the 32-bit signed range");
        return value;
    }

    std::optional<std::int64_t> Int64(const char* name) {
        auto text = Raw(name);
        if (!text) return std::nullopt;
        auto value = ParseInt64(*text);
        if (!value) Fail(name, "not a whole number within the 64-bit signed range");
        return value;
    }

    // UTF-8 text of at most maxBytes bytes, empty allowed.
    std::optional<std::string> Text(const char* name, std::size_t maxBytes) {
        auto text = Raw(name);
        if (!text) return std::nullopt;
        if (text->size() > maxBytes) return Fail(name, "longer than " + std::to_string(maxBytes) + " bytes");
        if (!Utf8CodePoints(*text)) return Fail(name, "not valid UTF-8");
        return text;
    }

    // Unlike Text, refuses an empty value and measures the limit in code points.
    std::optional<std::string> Name(const char* name, std::size_t maxCodePoints) {
        auto text = Raw(name);
        if (!text) return std::nullopt;
        const auto count = Utf8CodePoints(*text);
        if (!count) return Fail(name, "not valid UTF-8");
        if (*count == 0) return Fail(name, "empty");
        if (*count > maxCodePoints)
            return Fail(name, "longer than " + std::to_string(maxCodePoints) + " characters");
        return text;
    }

    // A field that may be left out: nullopt when absent (or after an error).
    std::optional<std::string> OptionalText(const char* name, std::size_t maxBytes) {
        // Looks at the count first because Raw would report an absent field as missing. A field
        // given twice still goes on to Text and is refused there.
        if (!ok() || req_.get_param_value_count(name) == 0) return std::nullopt;
        return Text(name, maxBytes);
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    // After the first problem later fields are not looked at: with video_game_id absent and a
    // malformed score, the answer is "video_game_id: missing". A repeated field is refused rather
    // than one of its values being picked.
    std::optional<std::string> Raw(const char* name) {
        if (!ok()) return std::nullopt;
        const auto count = req_.get_param_value_count(name);
        if (count == 0) return Fail(name, "missing");
        if (count > 1) return Fail(name, "given more than once");
        return req_.get_param_value(name);
    }

    // Returns nullopt_t so that a method can return the failure directly, whatever its optional
    // holds.
    std::nullopt_t Fail(const char* name, const std::string& why) {
        if (ok()) error_ = std::string(name) + ": " + why;
        return std::nullopt;
    }

    const httplib::Request& req_;
    std::string error_;
};

// Answers a body from memory, the part a Range header asks for with 206. The library's own range
// handling is bypassed: it promises a wrapped-around or past-the-end length for ranges that do
// not fit the body, and then waits for bytes that never come.
void AnswerBytes(const httplib::Request& req, httplib::Response& res,
                 std::shared_ptr<const std::string> bytes, const std::string& contentType) {
    // Resolved before the ranges are cleared below, as the result depends on them.
    const auto range = ResolveByteRange(req.ranges, bytes->size());
    // The request object is the library's own, not const; cleared, it sends our answer as it is.
    const_cast<httplib::Request&>(req).ranges.clear();
    res.set_header("Accept-Ranges", "bytes");
    const std::string total = std::to_string(bytes->size());
    if (range.kind == ByteRange::Kind::kUnsatisfiable) {
        res.set_header("Content-Range", "bytes */" + total);
        return AnswerError(res, 416, "range not satisfiable");
    }
    std::size_t begin = 0, end = bytes->size();
    if (range.kind == ByteRange::Kind::kPart) {
        // The end is exclusive here but inclusive in the header: begin 0 and end 100 of a
        // 1000-byte body give "bytes 0-99/1000" and a length of 100.
        begin = range.begin;
        end = range.end;
        res.status = 206;
        res.set_header("Content-Range",
                       "bytes " + std::to_string(begin) + "-" + std::to_string(end - 1) + "/" + total);
    }
    // The provider runs after the handler has returned, so it holds its own shared_ptr to keep the
    // bytes alive until the last piece is sent. Offsets count from the start of the part, hence
    // begin + offset.
    res.set_content_provider(
        end - begin, contentType.c_str(),
        [bytes, begin, end](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // With begin 200 and end 300, offset 60 reads from byte 260, and at most 40 bytes are
            // written however many are asked for.
            const std::size_t at = begin + offset;
            if (at >= end) return false;
            return sink.write(bytes->data() + at, std::min(length, end - at));
        });
}

// Past the full answer's end promised, half of it sent, then the connection drops.
void AnswerTruncated(httplib::Response& res) {
    static const std::string kPart = R"({"status":"partial","data":[1,2,3)";
    res.status = 200;
    // The length promised is four times the text: 132 bytes for the 33 that are sent. The next
    // call comes with a non-zero offset and returns false, which makes the library give up the
    // connection with the body incomplete.
    res.set_content_provider(kPart.size() * 4, kJson, [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0) sink.write(kPart.data(), kPart.size());
        return offset == 0;
    });
}

}  // namespace

// One httplib server on its own thread. A stopped server is kept until shutdown: its workers may
// still be held by a hanging handler, and joining them must not block whoever stopped it.
class BackendServer::Listener {
  public:
    using Factory = std::function<std::unique_ptr<httplib::Server>()>;
    // A factory rather than a server, because Stop retires the old server and a later Start needs
    // a fresh one with its routes set up again.
    explicit Listener(Factory factory) : factory_(std::move(factory)) {}
    ~Listener() { StopAndJoin(); }

    // Binds, deepens the backlog and returns once the accept loop runs, or false if the port
    // cannot be had. Binding already puts the socket in the listening state; the second listen()
    // call just changes its backlog, so it has to follow the bind.
    bool Start(int port) {
        auto server = factory_();
        if (port == 0) {
            port = server->bind_to_any_port("127.0.0.1");
            if (port <= 0) return false;
        } else if (!server->bind_to_port("127.0.0.1", port)) {
            return false;
        }
        ::listen(ListeningSocket::Of(*server), kListenBacklog);
        // Kept after Stop, so the listener can come back on the same port and the URLs already
        // handed out stay valid, even when the system picked the number.
        port_ = port;
        httplib::Server* raw = server.get();
        // Shared with the thread by value, since the thread goes on running after this function
        // and its locals are gone.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([raw, ended] {
            raw->listen_after_bind();
            *ended = true;
        });
        // stop() before the loop runs would be lost, so wait until it runs (it starts at once).
        while (!raw->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop ended without settling into service. The thread is joined first, because
        // destroying a joinable std::thread terminates the program.
        if (*ended) {
            thread.join();
            return false;
        }
        thread_ = std::move(thread);
        server_ = std::move(server);
        return true;
    }

    // Moves the server and its thread aside without waiting, which leaves server_ null and so
    // makes Running() false. Does nothing when already stopped.
    void Stop() {
        if (!server_) return;
        server_->stop();
        retired_.push_back({std::move(server_), std::move(thread_)});
    }

    // Waits for the accept threads, which end only when their workers do. A handler still held in
    // a hang would block this for good, so the faults must be released first.
    void StopAndJoin() {
        Stop();
        for (auto& old : retired_)
            if (old.thread.joinable()) old.thread.join();
        retired_.clear();
    }

    bool Running() const { return server_ != nullptr; }
    int Port() const { return port_; }

  private:
    // Server and thread stay together, as the thread uses the server through a raw pointer until
    // it is joined.
    struct Retired {
        std::unique_ptr<httplib::Server> server;
        std::thread thread;
    };
    Factory factory_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::vector<Retired> retired_;
    int port_ = 0;
};

// The later members are built from settings_ and not from the parameter, which has been moved from
// by then.
BackendServer::BackendServer(BackendSettings settings, ScoreStore& store)
    : settings_(std::move(settings)),
      store_(store),
      media_(settings_.mediaDir, settings_.ffmpeg, LogLine),
      ad_network_(settings_.adUnits, settings_.adsSeed),
      log_file_(settings_.dataDir) {
    // Set before any listener exists, so they hold from the first request on; Start itself acts on
    // one that takes the listener down.
    for (const auto& fault : settings_.faults) faults_.Set(fault.path, fault.mode);
}

// Works for a backend whose Run was not called or has already finished. Hanging handlers are let
// go first, then the listeners are joined while the members their handlers use still exist.
BackendServer::~BackendServer() {
    faults_.Release();
    media_.Stop();
    main_.reset();
    probe_.reset();
}

// On false, error holds the reason, and whatever was already started is left to the destructor.
bool BackendServer::Start(std::string& error) {
    const bool tls = !settings_.http;
    if (tls) {
        // Has to come before the main listener, whose factory reads the certificate's file names
        // in MakeServer.
        certificate_ = EnsureServerCertificate(settings_.dataDir, error);
        if (!certificate_) return false;
    }
    main_ = std::make_unique<Listener>([this, tls] { return MakeServer(tls, false); });
    if (!main_->Start(settings_.port)) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(settings_.port);
        return false;
    }
    // Built from the bound port and not the configured one: with 0 in the settings the system
    // chooses. With TLS and port 8443 the URL begins with https and ends in :8443.
    base_url_ = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(main_->Port());
    probe_url_ = base_url_ + "/";
    if (tls) {
        // A plain listener on a free port, made just for TLS; without TLS the main listener is
        // plain already and its own root serves as the probe URL.
        probe_ = std::make_unique<Listener>([this] { return MakeServer(false, true); });
        if (!probe_->Start(0)) {
            error = "cannot listen on a free port of 127.0.0.1 for the plain probe";
            return false;
        }
        probe_url_ = "http://127.0.0.1:" + std::to_string(probe_->Port()) + "/";
    }
    // A fault that takes everything down stops the main listener only after it has been bound
    // once, so its port is known and can be taken again later.
    ApplyListenerFaults();
    // In the background: the listeners answer at once, media requests wait for their file.
    media_.Start();
    return true;
}

// Does the listener work on the caller's thread. Admin handlers merely raise a flag, so none of
// them has to stop the server it is running on.
void BackendServer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_requested_ || faults_changed_; });
        if (stop_requested_) break;
        // Cleared before the lock is dropped: a change that arrives while the listeners are being
        // adjusted sets it again and gets another round.
        faults_changed_ = false;
        lock.unlock();
        ApplyListenerFaults();
        lock.lock();
    }
    lock.unlock();
    // Release comes before the joins, or a handler in a hang or a long sleep would hold them up.
    faults_.Release();
    media_.Stop();
    main_->StopAndJoin();
    if (probe_) probe_->StopAndJoin();
}

// Changes the flag under the lock so that Run cannot miss it between testing and waiting. It locks
// a mutex, so it does not belong in a signal handler.
void BackendServer::RequestStop() {
    {
        std::lock_guard lock(mutex_);
        stop_requested_ = true;
    }
    wake_.notify_all();
}

void BackendServer::NotifyFaultsChanged() {
    {
        std::lock_guard lock(mutex_);
        faults_changed_ = true;
    }
    wake_.notify_all();
}

// Compares the wanted state with the present one, so repeated calls do no harm. Just the main
// listener is affected: with TLS the plain one keeps running, and a POST of mode none to its
// /admin/fault can bring the main one back.
void BackendServer::ApplyListenerFaults() {
    const bool down = faults_.AllDown();
    if (down && main_->Running()) {
        main_->Stop();
    } else if (!down && !main_->Running() && !main_->Start(main_->Port())) {
        std::fprintf(stderr, "backend: cannot listen on 127.0.0.1:%d again\n", main_->Port());
    }
}

// Builds a server with its handlers but does not bind it. Both kinds share the faults, the
// logging, the root and the admin paths; probeOnly leaves out the rest. With tls set, certificate_
// must already be filled in.
std::unique_ptr<httplib::Server> BackendServer::MakeServer(bool tls, bool probeOnly) {
    std::unique_ptr<httplib::Server> server;
    if (tls)
        server = std::make_unique<httplib::SSLServer>(certificate_->certFile.c_str(),
                                                      certificate_->keyFile.c_str());
    else
        server = std::make_unique<httplib::Server>();
    const std::size_t workers = probeOnly ? kProbeWorkers : kMainWorkers;
    // The library takes ownership of the pool it gets from this function.
    server->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    server->set_payload_max_length(kMaxBodyBytes);
    // Idle keep-alive connections hold a worker each; short, so a stop is quick too.
    server->set_keep_alive_timeout(1);

    // Runs before routing. Unhandled lets the request go on to its route, while Handled sends what
    // has been put in res and skips the route.
    server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        request_start = std::chrono::steady_clock::now();
        if (req.path == kAdminPath || req.path == kAdRequestsPath || req.path == kAdsAdminPath)
            return httplib::Server::HandlerResponse::Unhandled;
        // Before the faults: a test sees that the client asked even when the answer failed.
        RecordAdRequest(req);
        const FaultMode mode = faults_.Lookup(req.path);
        // A slow answer is recorded by its handler, with what it answered.
        if (mode.kind != FaultKind::kNone && mode.kind != FaultKind::kSlow &&
            std::string_view(req.path).starts_with(kAdNetworkPrefix))
            RecordAdNetwork(req, "fault", DescribeFaultMode(mode));
        switch (mode.kind) {
            case FaultKind::kNone:
                return httplib::Server::HandlerResponse::Unhandled;
            case FaultKind::kSlow:
                // Occupies this worker for the delay, then the request is answered normally; ms in
                // its log line includes the wait.
                faults_.Sleep(mode.delayMs);
                return httplib::Server::HandlerResponse::Unhandled;
            case FaultKind::kHang:
                // Returns once the faults are released, and the connection is then dropped as for
                // down.
                faults_.Hang();
                [[fallthrough]];
            case FaultKind::kDown:
                // The two ports tell this connection from the others. Closing it here leaves the
                // client without any answer, not even an error status.
                ShutDownConnection(req.local_port, req.remote_port);
                res.status = 444;  // logged only: the connection is gone
                break;
            case FaultKind::kStatus:
                AnswerError(res, mode.status, "fault " + DescribeFaultMode(mode));
                break;
            case FaultKind::kGarbage:
                res.status = 200;
                res.set_content("<html>this is not JSON", kJson);
                break;
            case FaultKind::kTruncated:
                AnswerTruncated(res);
                break;
        }
        return httplib::Server::HandlerResponse::Handled;
    });

    // Logged as the answer is about to go out, once its status is final: a client that has the
    // answer finds its line already printed.
    server->set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const auto elapsed = std::chrono::steady_clock::now() - request_start;
        // A request refused before the pre-routing handler ran, such as a malformed one, has no
        // start time and is logged with 0.00 ms.
        const double ms = request_start == std::chrono::steady_clock::time_point{}
                              ? 0.0
                              : std::chrono::duration<double, std::milli>(elapsed).count();
        // Reset because the worker will serve other requests, and one without a start of its own
        // would otherwise be timed from this one.
        request_start = {};
        char tail[64];
        std::snprintf(tail, sizeof tail, " status=%d ms=%.2f", res.status, ms);
        LogLine("backend request method=" + Printable(req.method) + " path=" + Printable(req.path) + tail);
    });

    // Library answers (404 of an unknown path, 413 of a large body) get a JSON reason too.
    server->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // Leaves alone the answers that already carry a reason, and 444, whose connection is
            // closed.
            if (!res.body.empty() || res.status == 444) return httplib::Server::HandlerResponse::Unhandled;
            const char* why = res.status == 404   ? "no such endpoint"
                              : res.status == 413 ? "body larger than 16 KiB"
                                                  : "bad request";
            AnswerError(res, res.status, why);
            return httplib::Server::HandlerResponse::Handled;
        }));

    server->Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("tumbleguard-backend up\n", "text/plain");
    });

    server->Post(kAdminPath, [this](const httplib::Request& req, httplib::Response& res) {
        if (!IsLoopbackAddress(req.remote_addr))
            return AnswerError(res, 403, "admin requests only from this machine");
        Form form(req);
        auto path = form.Text("path", kMaxFaultPathLength);
        auto modeText = form.Text("mode", 32);
        if (!form.ok()) return AnswerError(res, 400, form.error());
        if (!IsValidFaultPath(*path)) return AnswerError(res, 400, "path: not * or an absolute path");
        auto mode = ParseFaultMode(*modeText);
        if (!mode)
            return AnswerError(res, 400,
                               "mode: not none, down, status=4xx/5xx, garbage, truncated, slow=MS or hang");
        // Stored before the notification, so that Run finds the new state when it wakes. Set
        // refuses when too many paths are held.
        if (!faults_.Set(*path, *mode)) return AnswerError(res, 400, "path: too many fault paths set");
        NotifyFaultsChanged();
        AnswerJson(res, 200, {{"path", *path}, {"mode", DescribeFaultMode(*mode)}});
    });

    server->Get(kAdRequestsPath, [this](const httplib::Request& req, httplib::Response& res) {
        if (!IsLoopbackAddress(req.remote_addr))
            return AnswerError(res, 403, "admin requests only from this machine");
        AnswerJson(res, 200, ad_requests_.ToJson());
    });

    AddAdNetworkAdmin(*server);

    // The plain listener ends here, so game, score, ad and media paths get a 404 there.
    if (probeOnly) return server;

    server->Get("/ipAddress", [](const httplib::Request& req, httplib::Response& res) {
        AnswerJson(res, 200, {{"ip", req.remote_addr}});
    });

    server->Get(
        R"(/video_games/production/([^/]*))", [this](const httplib::Request& req, httplib::Response& res) {
            // The pattern accepts an empty id, so that case reaches this check instead of the
            // library's 404.
            auto id = ParseInt32(req.matches[1].str());
            if (!id)
                return AnswerError(res, 400, "game id: not a whole number within the 32-bit signed range");
            // A configured gddFile replaces the document of one game, kGddGameId; other ids are
            // still looked up under assetsDir.
            auto answer = !settings_.gddFile.empty() && *id == kGddGameId
                              ? LoadDocumentFile(settings_.gddFile, base_url_)
                              : LoadGameDocument(settings_.assetsDir, *id, base_url_);
            // The defect goes to the terminal, while the client gets the status and body the
            // loader chose.
            if (!answer.defect.empty()) std::fprintf(stderr, "backend: %s\n", answer.defect.c_str());
            res.status = answer.status;
            res.set_content(std::move(answer.body), kJson);
        });

    server->Get(
        R"(/video_games/topscore/([^/]*))", [this](const httplib::Request& req, httplib::Response& res) {
            auto id = ParseInt32(req.matches[1].str());
            if (!id)
                return AnswerError(res, 400, "game id: not a whole number within the 32-bit signed range");
            // The query is handed over as a function for top_lists_ to call when it needs the
            // rows. A failed read comes back as nullopt and becomes a 500, not an empty list.
            auto text = top_lists_.Get(*id, [&]() -> std::optional<std::string> {
                auto rows = store_.TopScores(*id, static_cast<int>(kTopScoreCount));
                if (!rows) return std::nullopt;
                auto list = nlohmann::json::array();
                for (const auto& row : *rows) list.push_back({{"player", row.player}, {"score", row.score}});
                return JsonText(list);
            });
            if (!text) return AnswerError(res, 500, "the scores could not be read");
            res.set_content(*text, kJson);
        });

    server->Post("/video_games/score/save", [this](const httplib::Request& req, httplib::Response& res) {
        Form form(req);
        auto gameId = form.Int32("video_game_id");
        auto player = form.Name("player", kMaxPlayerCodePoints);
        auto score = form.Int32("score");
        auto ip = form.Text("ip", kMaxIpBytes);
        auto ua = form.Text("ua", kMaxUaBytes);
        if (!form.ok()) return AnswerError(res, 400, form.error());
        auto id = store_.SaveScore({*gameId, *player, *score, *ip, *ua});
        // Comes after the save: dropped earlier, a list read again in between could be kept
        // without the new score. It runs when the save failed too.
        top_lists_.Invalidate();
        if (!id) return AnswerError(res, 500, "the score could not be stored");
        AnswerJson(res, 200, {{"status", "saved"}, {"id", *id}});
    });

    server->Post("/store-device-id", [this](const httplib::Request& req, httplib::Response& res) {
        Form form(req);
        auto radioId = form.Int64("radio_id");
        auto deviceId = form.Text("device_id", kMaxDeviceIdBytes);
        if (!form.ok()) return AnswerError(res, 400, form.error());
        // The address stored is the one the connection came from, not a form field, and the answer
        // returns the same one.
        if (!store_.StoreDevice(*radioId, *deviceId, req.remote_addr))
            return AnswerError(res, 500, "the device id could not be stored");
        AnswerJson(res, 200, {{"ip", req.remote_addr}});
    });

    AddAdRoutes(*server);
    AddAdNetworkRoutes(*server);
    return server;
}

// Runs for requests that a fault will then fail. "/vast/track" is recorded as tracking and
// "/vast/intro.xml" as the tag "intro"; a further slash, as in "/vast/a/b.xml", is ignored,
// matching the route's pattern.
void BackendServer::RecordAdRequest(const httplib::Request& req) {
    std::string_view path = req.path;
    if (!path.starts_with(kVastPrefix)) return;
    path.remove_prefix(kVastPrefix.size());
    if (path == kTrackingName) {
        ad_requests_.RecordTracking(req.get_param_value("ad"), req.get_param_value("event"));
    } else if (path.ends_with(kVastSuffix) && path.find('/') == std::string_view::npos) {
        path.remove_suffix(kVastSuffix.size());
        ad_requests_.RecordTag(std::string(path), req.params);
    }
}

void BackendServer::AddAdRoutes(httplib::Server& server) {
    server.Get(R"(/vast/([^/]+)\.xml)", [this](const httplib::Request& req, httplib::Response& res) {
        auto answer = LoadAdTag(settings_.assetsDir, req.matches[1].str(), base_url_);
        // For a status other than 200 the body holds the reason, which goes out as a JSON error
        // instead of a document.
        if (answer.status != 200) return AnswerError(res, answer.status, answer.body);
        res.set_content(std::move(answer.body), answer.contentType.c_str());
    });

    // A tracking pixel: recorded on the way in, nothing to answer.
    server.Get("/vast/track", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

    server.Get(R"(/media/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        // Tells the two failures apart: file stays null for a name that is not known, while a
        // known one without bytes could not be made.
        const MediaFile* file = nullptr;
        auto bytes = media_.Get(req.matches[1].str(), &file);
        if (!file) return AnswerError(res, 404, "no such media");
        if (!bytes) return AnswerError(res, 404, "this test media could not be made (see the backend's log)");
        AnswerBytes(req, res, std::move(bytes), file->contentType);
    });
}

// Notes the request in ad_requests_ and as one line in backend.log. A load may give "ads load
// format=banner unit=/1,2/top -> fill" followed by the ad id. The path must begin with /ads/, as
// its first five characters are cut off.
void BackendServer::RecordAdNetwork(const httplib::Request& req, const std::string& answer,
                                    const std::string& detail, const std::string& adId) {
    ad_requests_.RecordAdNetwork(req.path, req.params, answer, adId);
    std::string line = "ads " + Printable(req.path.substr(kAdNetworkPrefix.size()));
    // Absent parameters are left out and the others escaped, so client text cannot break the line.
    for (const char* key : {"format", "kind", "ad", "unit"})
        if (req.has_param(key)) line += std::string(" ") + key + "=" + Printable(req.get_param_value(key));
    line += " -> " + answer;
    if (!detail.empty()) line += " " + OneLine(detail);
    log_file_.Append(line);
}

void BackendServer::AddAdNetworkRoutes(httplib::Server& server) {
    server.Get("/ads/init", [this](const httplib::Request& req, httplib::Response& res) {
        RecordAdNetwork(req, "ready", {});
        AnswerJson(res, 200, {{"network", kAdNetworkName}, {"ready", true}});
    });

    server.Get("/ads/load", [this](const httplib::Request& req, httplib::Response& res) {
        // Refusals are recorded as well, and answered in the ad network's own error shape rather
        // than through AnswerError.
        const auto refuse = [&](const std::string& why) {
            RecordAdNetwork(req, "refused", why);
            AnswerJson(res, 400, LoadErrorJson(why));
        };
        Form form(req);
        auto formatName = form.Text("format", 32);
        auto unit = form.Text("unit", kMaxAdUnitBytes);
        auto width = form.OptionalText("width", 16);
        auto height = form.OptionalText("height", 16);
        auto orientation = form.OptionalText("orientation", 16);
        if (!form.ok()) return refuse(form.error());
        const auto format = ParseAdFormat(*formatName);
        if (!format) return refuse("format: not banner, interstitial, rewarded or app_open");
        if (!IsValidAdUnitId(*unit)) return refuse("unit: not /digits,digits/name");
        for (const auto& [name, value] : {std::pair{"width", &width}, std::pair{"height", &height}}) {
            // Value points to an optional: one star tests whether the size was given, two reach
            // its text. Both ends are allowed, so 0 and 10000 pass and 10001 is refused.
            if (!*value) continue;
            auto pixels = ParseInt32(**value);
            if (!pixels || *pixels < 0 || *pixels > kMaxAdSizePixels)
                return refuse(std::string(name) + ": not a whole number from 0 to " +
                              std::to_string(kMaxAdSizePixels));
        }
        if (orientation && *orientation != "portrait" && *orientation != "landscape")
            return refuse("orientation: not portrait or landscape");

        // Must precede the sleep, which takes its latency from the decision.
        auto decision = ad_network_.DecideLoad(*unit, *format);
        // Cut short when the server stops, so a long latency never delays the shutdown.
        faults_.Sleep(decision.settings.latencyMs);
        auto answer = LoadAnswerJson(decision, *format, *unit, base_url_ + kTestVideoPath);
        const std::string result = answer.at("result").get<std::string>();
        // The log detail is the ad id for a fill and the message for an error; any other result is
        // logged without one.
        const std::string detail = result == "fill"    ? decision.adId
                                   : result == "error" ? answer.at("message").get<std::string>()
                                                       : std::string();
        RecordAdNetwork(req, result, detail, decision.adId);
        AnswerJson(res, 200, answer);
    });

    server.Get("/ads/event", [this](const httplib::Request& req, httplib::Response& res) {
        const auto refuse = [&](const std::string& why) {
            RecordAdNetwork(req, "refused", why);
            AnswerJson(res, 400, LoadErrorJson(why));
        };
        Form form(req);
        auto ad = form.Text("ad", kMaxAdIdBytes);
        auto unit = form.Text("unit", kMaxAdUnitBytes);
        auto kind = form.Text("kind", 32);
        if (!form.ok()) return refuse(form.error());
        if (ad->empty()) return refuse("ad: empty");
        if (!IsValidAdUnitId(*unit)) return refuse("unit: not /digits,digits/name");
        // Searched by exact text, so a different letter case is refused.
        if (std::find(std::begin(kAdReportKinds), std::end(kAdReportKinds), *kind) ==
            std::end(kAdReportKinds))
            return refuse("kind: not impression, click, open, close, reward, paid or show_failed");
        RecordAdNetwork(req, "recorded", {});
        res.status = 204;
    });

    // Any other /ads/ path is a client out of step with this network: recorded like the rest.
    server.Get(R"(/ads/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        RecordAdNetwork(req, "not_found", {});
        AnswerJson(res, 404, LoadErrorJson("no such ad network endpoint"));
    });
}

void BackendServer::AddAdNetworkAdmin(httplib::Server& server) {
    server.Post(kAdsAdminPath, [this](const httplib::Request& req, httplib::Response& res) {
        if (!IsLoopbackAddress(req.remote_addr))
            return AnswerError(res, 403, "admin requests only from this machine");
        // Unknown names are refused before anything is changed, so a misspelt setting gets a 400
        // instead of being ignored.
        for (const auto& [name, value] : req.params) {
            if (name == "unit") continue;
            if (std::find(std::begin(kAdSettingFields), std::end(kAdSettingFields), name) ==
                std::end(kAdSettingFields))
                return AnswerError(res, 400,
                                   name + ": not a setting (fill, latency_ms, mode, message, creative)");
        }
        Form form(req);
        auto unit = form.Text("unit", kMaxAdUnitBytes);
        std::vector<std::pair<std::string, std::string>> fields;
        // Collects the settings that were given, in the table's order. An oversized or repeated
        // one also yields nullopt here, which the ok() check after the loop tells from an absent
        // one.
        for (const char* name : kAdSettingFields)
            if (auto value = form.OptionalText(name, kMaxAdMessageBytes * 4))
                fields.emplace_back(name, *value);
        if (!form.ok()) return AnswerError(res, 400, form.error());
        AdUnitSettings now;
        // Update returns the reason for a refusal, empty on success, and fills now, from which the
        // answer is made.
        if (auto error = ad_network_.Update(*unit, fields, now); !error.empty())
            return AnswerError(res, 400, error);
        auto body = AdUnitSettingsJson(now);
        body["unit"] = *unit;
        AnswerJson(res, 200, body);
    });

    server.Get(kAdsAdminPath, [this](const httplib::Request& req, httplib::Response& res) {
        if (!IsLoopbackAddress(req.remote_addr))
            return AnswerError(res, 403, "admin requests only from this machine");
        AnswerJson(res, 200, ad_network_.ToJson());
    });
}

}  // namespace dev_backend
