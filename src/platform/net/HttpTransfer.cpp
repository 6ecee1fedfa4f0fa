/*
 * Carries one HTTP request from its curl options to its callback. Open prepares the handle, curl
 * then feeds the body through Write, and Finish turns curl's code and the HTTP status into the
 * result that Deliver hands over. Fail ends a request early with a network error, leaving the
 * callback for a later Deliver. Curl holds raw pointers into the object, so it must stay at one
 * address while a transfer runs.
 */
#include "platform/net/HttpTransfer.h"

#include <curl/curl.h>

#include <utility>

namespace engine {

static_assert(CURL_ERROR_SIZE == 256, "errorBuffer_ must hold curl's error detail");

HttpTransfer::HttpTransfer(HttpRequestId id, std::string method, std::string url, size_t maxBytes,
                           HttpCallback done)
    : id_(id),
      method_(std::move(method)),
      url_(std::move(url)),
      maxBytes_(maxBytes),
      done_(std::move(done)) {}

HttpTransfer::~HttpTransfer() {
    // A handle still in a multi handle must be removed from it first, as Http's Clear and Cancel
    // do.
    if (handle_) curl_easy_cleanup(handle_);
}

// Takes ownership of the handle, even on failure. After false the handle is gone and the result is
// already filled in by Fail.
bool HttpTransfer::Open(void* handle, const HttpSettings& settings, bool isPost, std::string postBody) {
    handle_ = handle;
    if (!handle_) {
        Fail("could not create a curl handle");
        return false;
    }
    CURL* h = handle_;
    bool set = true;
    auto opt = [&](CURLoption option, auto value) {
        // The first refusal sticks and the remaining options are skipped. curl_easy_setopt is
        // variadic, so numbers must arrive in the exact type curl reads, hence 1L rather than 1.
        set = set && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    opt(CURLOPT_URL, url_.c_str());
    // CollectFinished reads this pointer back to find the transfer a finished handle belongs to.
    opt(CURLOPT_PRIVATE, static_cast<void*>(this));
    opt(CURLOPT_ERRORBUFFER, errorBuffer_);
    opt(CURLOPT_WRITEFUNCTION, &HttpTransfer::Write);
    opt(CURLOPT_WRITEDATA, static_cast<void*>(this));
    // Signals would reach a game that never asked for them; the time-outs below still hold.
    opt(CURLOPT_NOSIGNAL, 1L);
    opt(CURLOPT_PROTOCOLS_STR, "http,https");
    opt(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    opt(CURLOPT_FOLLOWLOCATION, 1L);
    opt(CURLOPT_MAXREDIRS, settings.maxRedirects < 0 ? 0L : settings.maxRedirects);
    opt(CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    opt(CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
    opt(CURLOPT_USERAGENT, settings.userAgent.c_str());
    opt(CURLOPT_SSL_VERIFYPEER, 1L);
    opt(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) opt(CURLOPT_CAINFO, settings.caFile.c_str());
    // A declared length over the limit is refused before any of the body arrives.
    opt(CURLOPT_MAXFILESIZE_LARGE,
        static_cast<curl_off_t>(maxBytes_ > size_t{INT64_MAX} ? INT64_MAX : maxBytes_));
    if (isPost) {
        // Curl does not copy CURLOPT_POSTFIELDS, so the body has to live in the member until the
        // transfer ends.
        postBody_ = std::move(postBody);
        opt(CURLOPT_POST, 1L);
        opt(CURLOPT_POSTFIELDS, postBody_.c_str());
        opt(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
    }
    if (!set) {
        Fail("curl refused an option");
        return false;
    }
    return true;
}

void HttpTransfer::Fail(const std::string& what) {
    if (handle_) curl_easy_cleanup(handle_);
    // Start files a transfer without a handle under rejected, so clearing it sends the failure to
    // the next Poll.
    handle_ = nullptr;
    result_ = HttpResult{};
    result_.networkError = true;
    result_.error = what + Where();
}

void HttpTransfer::Finish(int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    result_.status = status;
    // Tested first because an abort from Write reaches here as a plain write error, which would
    // hide the real cause.
    if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
        result_.networkError = true;
        result_.error = "body over " + std::to_string(maxBytes_) + " bytes" + Where();
    } else if (code != CURLE_OK) {
        result_.networkError = true;
        result_.error = curl_easy_strerror(code);
        if (errorBuffer_[0] != '\0') result_.error += std::string(": ") + errorBuffer_;
        result_.error += Where();
    } else if (status < 200 || status > 299) {
        result_.httpError = true;
        result_.error = "HTTP " + std::to_string(status) + Where();
    }
    // A partial body must not pass for the document.
    if (result_.networkError) result_.body.clear();
}

void HttpTransfer::Deliver() {
    // The callback is moved out before it runs, so a second Deliver does nothing. It gets a
    // reference to result_, so the transfer must outlive the call.
    HttpCallback done = std::move(done_);
    done_ = nullptr;
    if (done) done(result_);
}

size_t HttpTransfer::Write(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    const size_t n = size * count;  // curl passes size 1
    std::string& body = transfer->result_.body;
    // The body never exceeds the limit, so the subtraction cannot wrap, as adding n to the size
    // might. With a limit of 10 and 8 bytes held, a chunk of 2 fits and 3 aborts.
    if (n > transfer->maxBytes_ - body.size()) {
        transfer->tooLarge_ = true;
        return 0;  // any count short of n aborts the transfer
    }
    body.append(data, n);
    return n;
}

}  // namespace engine
