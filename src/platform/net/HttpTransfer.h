// One request's curl easy handle and what it gathers. Kept apart from the multi handle so the
// setup of a request and the reading of its answer sit in one place; the header keeps curl out.
#pragma once
#include <cstddef>
#include <string>

#include "platform/net/Http.h"

namespace engine {

class HttpTransfer {
  public:
    HttpTransfer(HttpRequestId id, std::string method, std::string url, size_t maxBytes, HttpCallback done);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Takes the easy handle (a fresh or reset CURL*, or null when none could be made) and sets
    // every option; false (and a failed result) if curl cannot. isPost posts even an empty body.
    bool Open(void* handle, const HttpSettings& settings, bool isPost, std::string postBody);
    // The curl easy handle (a CURL*), or null before Open or after a failure to open.
    void* Handle() const { return handle_; }
    // Gives the handle back for another request, once curl no longer drives it.
    void* TakeHandle() {
        void* h = handle_;
        handle_ = nullptr;
        return h;
    }
    HttpRequestId Id() const { return id_; }

    // A request that never reached the network: it answers with this on the next Poll.
    void Fail(const std::string& what);
    // Reads the outcome from the handle once curl reports it done (curlCode is its CURLcode).
    void Finish(int curlCode);

    bool HasCallback() const { return static_cast<bool>(done_); }
    void DropCallback() { done_ = nullptr; }
    // Runs the callback once; later calls do nothing.
    void Deliver();

  private:
    static size_t Write(char* data, size_t size, size_t count, void* self);
    std::string Where() const { return " (" + method_ + " " + url_ + ")"; }

    HttpRequestId id_;
    std::string method_;
    std::string url_;
    size_t maxBytes_;
    HttpCallback done_;
    void* handle_ = nullptr;
    std::string postBody_;  // curl reads the body from here while the transfer runs
    bool tooLarge_ = false;
    HttpResult result_;
    char errorBuffer_[256] = {};  // CURL_ERROR_SIZE; curl writes its detail here
};

}  // namespace engine
