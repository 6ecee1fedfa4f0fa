#include "platform/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>

#include "platform/net/HttpTransfer.h"

namespace engine {
namespace {

struct HttpState {
    HttpState() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // With CURLOPT_NOSIGNAL curl leaves SIGPIPE alone, and TLS writes to a connection the
        // server closed raise it: the default action would end the game over a lost request.
        std::signal(SIGPIPE, SIG_IGN);
    }
    // curl's global init set up TLS before this was built, so this runs before TLS tears down.
    ~HttpState() { Clear(); }

    void Clear() {
        if (multi)
            for (auto& [id, t] : live) curl_multi_remove_handle(multi, t->Handle());
        live.clear();
        rejected.clear();
        for (auto& t : delivering) t->DropCallback();
        for (CURL* h : idle) curl_easy_cleanup(h);
        idle.clear();
        if (multi) curl_multi_cleanup(multi);
        multi = nullptr;
    }

    // A handle set up anew costs more than one reset, so a few finished ones wait for reuse.
    CURL* TakeHandle() {
        if (idle.empty()) return curl_easy_init();
        CURL* h = idle.back();
        idle.pop_back();
        return h;
    }
    void Recycle(CURL* h) {
        if (!h) return;
        if (idle.size() >= kIdleHandles) {
            curl_easy_cleanup(h);
            return;
        }
        curl_easy_reset(h);
        idle.push_back(h);
    }

    CURLM* Multi() {
        if (!multi) multi = curl_multi_init();
        return multi;
    }

    HttpSettings settings;
    CURLM* multi = nullptr;  // its connection cache keeps connections alive between requests
    HttpRequestId nextId = 1;
    std::map<HttpRequestId, std::unique_ptr<HttpTransfer>> live;      // in curl's hands
    std::map<HttpRequestId, std::unique_ptr<HttpTransfer>> rejected;  // failed at start; answer on Poll
    std::vector<std::unique_ptr<HttpTransfer>> delivering;            // finished, callbacks running
    std::vector<CURL*> idle;
    bool polling = false;
    static constexpr size_t kIdleHandles = 8;
};

HttpState& State() {
    static HttpState state;
    return state;
}

HttpRequestId Start(const std::string& method, const std::string& url, size_t maxBytes, bool isPost,
                    std::string postBody, HttpCallback done) {
    HttpState& s = State();
    const HttpRequestId id = s.nextId++;
    auto transfer = std::make_unique<HttpTransfer>(id, method, url, maxBytes, std::move(done));
    if (s.live.size() >= s.settings.maxInFlight) {
        transfer->Fail("too many requests at once (limit " + std::to_string(s.settings.maxInFlight) + ")");
    } else if (transfer->Open(s.TakeHandle(), s.settings, isPost, std::move(postBody))) {
        CURLM* multi = s.Multi();
        if (!multi) {
            transfer->Fail("could not create the curl multi handle");
        } else if (curl_multi_add_handle(multi, transfer->Handle()) != CURLM_OK) {
            transfer->Fail("curl would not take the request");
        }
    }
    // Even a request that failed at once answers from Poll, so callers see one path.
    (transfer->Handle() ? s.live : s.rejected).emplace(id, std::move(transfer));
    return id;
}

// Moves every finished transfer out of curl into the delivery list, in order of start.
void CollectFinished(HttpState& s) {
    for (auto& [id, t] : s.rejected) s.delivering.push_back(std::move(t));
    s.rejected.clear();
    if (!s.multi) return;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(s.multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto* transfer = static_cast<HttpTransfer*>(priv);
        const CURLcode code = msg->data.result;  // read before removal invalidates msg
        curl_multi_remove_handle(s.multi, msg->easy_handle);
        auto it = s.live.find(transfer->Id());
        if (it == s.live.end()) continue;
        it->second->Finish(code);
        s.Recycle(it->second->TakeHandle());
        s.delivering.push_back(std::move(it->second));
        s.live.erase(it);
    }
    std::sort(s.delivering.begin(), s.delivering.end(),
              [](const auto& a, const auto& b) { return a->Id() < b->Id(); });
}

void Drive(HttpState& s, int waitMs) {
    if (!s.multi || s.live.empty()) return;
    int running = 0;
    curl_multi_perform(s.multi, &running);
    CollectFinished(s);
    if (waitMs <= 0 || !s.delivering.empty() || s.live.empty()) return;
    // curl_multi_poll also wakes for curl's own timers, so time-outs still fire while waiting.
    curl_multi_poll(s.multi, nullptr, 0, waitMs, nullptr);
    curl_multi_perform(s.multi, &running);
}

}  // namespace

void Http::Configure(const HttpSettings& settings) {
    State().settings = settings;
}

const HttpSettings& Http::Settings() {
    return State().settings;
}

HttpRequestId Http::Get(const std::string& url, HttpCallback done) {
    return Start("GET", url, Settings().maxBodyBytes, false, {}, std::move(done));
}

HttpRequestId Http::GetFile(const std::string& url, HttpCallback done) {
    return Start("GET", url, Settings().maxFileBytes, false, {}, std::move(done));
}

HttpRequestId Http::PostForm(const std::string& url, const HttpFormFields& fields, HttpCallback done) {
    return Start("POST", url, Settings().maxBodyBytes, true, FormBody(fields), std::move(done));
}

bool Http::Cancel(HttpRequestId id) {
    HttpState& s = State();
    if (auto it = s.live.find(id); it != s.live.end()) {
        curl_multi_remove_handle(s.multi, it->second->Handle());
        s.Recycle(it->second->TakeHandle());
        s.live.erase(it);
        return true;
    }
    if (s.rejected.erase(id) > 0) return true;
    // Finished in this Poll but its callback has not run yet: a callback cancelled it.
    for (auto& t : s.delivering)
        if (t->Id() == id && t->HasCallback()) {
            t->DropCallback();
            return true;
        }
    return false;
}

void Http::Poll(int waitMs) {
    HttpState& s = State();
    // A callback that polls again would deliver out of the middle of this batch.
    if (s.polling) return;
    s.polling = true;
    // Also when a callback throws: the next Poll must not think it is nested.
    struct Done {
        HttpState& s;
        ~Done() {
            s.delivering.clear();
            s.polling = false;
        }
    } done{s};
    Drive(s, waitMs);
    CollectFinished(s);
    // Callbacks may start, cancel or reset: new requests go to the live list, a cancel or reset
    // only drops callbacks here, so the list holds still while it is walked.
    for (size_t i = 0; i < s.delivering.size(); ++i) s.delivering[i]->Deliver();
}

size_t Http::InFlight() {
    const HttpState& s = State();
    return s.live.size() + s.rejected.size();
}

void Http::Reset() {
    State().Clear();
}

std::string Http::UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

std::string Http::FormBody(const HttpFormFields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += UrlEncode(name);
        body += '=';
        body += UrlEncode(value);
    }
    return body;
}

}  // namespace engine
