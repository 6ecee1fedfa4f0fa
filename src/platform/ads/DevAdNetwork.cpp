/*
 * Talks to an ad backend over HTTP GET and turns its JSON into AdLoadAnswer values. Initialize and
 * Load keep their request ids in pending_, so that CancelAll, which the destructor also runs, can
 * stop callbacks that capture this; Report is fire and forget. ParseLoadAnswer checks a body in
 * stages: size, JSON syntax, object, result, then the remaining fields through FieldReader. Nested
 * readers share one error string, so the first failure in any of them turns the whole answer into
 * an error and a half-read one is not handed on.
 */
#include "platform/ads/DevAdNetwork.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "platform/json/Json.h"
#include "platform/net/Http.h"

namespace engine {

namespace {

// Far above any answer of the network; more is not one of its answers.
constexpr size_t kMaxAnswerBytes = 64 * 1024;
// The text limits count bytes, not characters: 80 bytes hold 80 ASCII letters but only 40 two-byte
// UTF-8 ones.
constexpr size_t kMaxAdIdBytes = 64;
constexpr size_t kMaxHeadlineBytes = 80;
constexpr size_t kMaxBodyBytes = 200;
constexpr size_t kMaxMessageBytes = 200;
constexpr size_t kMaxRewardTypeBytes = 64;
constexpr size_t kMaxVideoUrlBytes = 4096;
// This bound and the two below are spelled out again in the range messages ("from 0 to 120", "from
// 1 to 172800"), so change both together.
constexpr double kMaxCreativeSeconds = 120;
constexpr double kMinExpiresIn = 1;
constexpr double kMaxExpiresIn = 48 * 3600;
constexpr const char* kAnswerName = "load answer";

// Works on unsigned bytes, so UTF-8 bytes from 0x80 up pass, while tab and newline are caught.
bool HasControlCharacter(std::string_view text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes exactly '#' and six hex digits of either case. A channel's digits sit at 1 + 2 * channel
// and the place after, so "#ff8000" gives 255, 128 and 0, or about 1, 0.502 and 0; alpha stays 1.
std::optional<glm::vec4> ParseColour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    glm::vec4 colour{0.f, 0.f, 0.f, 1.f};
    for (int channel = 0; channel < 3; ++channel) {
        const int high = HexDigit(text[1 + 2 * channel]), low = HexDigit(text[2 + 2 * channel]);
        if (high < 0 || low < 0) return std::nullopt;
        colour[channel] = static_cast<float>(high * 16 + low) / 255.f;
    }
    return colour;
}

// The prefix must be given in lower case, as only the text is folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool IsHttpUrl(std::string_view url) {
    const size_t scheme = StartsWithNoCase(url, "https://") ? 8 : StartsWithNoCase(url, "http://") ? 7 : 0;
    if (scheme == 0 || url.size() == scheme) return false;
    for (const unsigned char c : url)
        if (c <= ' ' || c >= 0x7F) return false;
    return true;
}

// Reads the fields of one JSON object; the first problem is kept, naming the field by its path,
// and later reads return their defaults.
class FieldReader {
  public:
    // Keeps references to the object and the error string, so both must outlive the reader. The
    // path goes straight before a field's name and must bring its own separator.
    FieldReader(const Json& object, std::string path, std::string& error)
        : object_(object), path_(std::move(path)), error_(error) {}

    bool Has(const char* name) const { return object_.contains(name); }

    // Returns an empty string for an absent optional field and after a failure alike; the error
    // string tells them apart. "required" asks only for presence, so an empty string passes, which
    // is why ReadFill tests ad_id for emptiness itself.
    std::string Text(const char* name, size_t maxBytes, bool required) {
        const Json* value = Find(name, required);
        if (!value) return {};
        if (!value->is_string()) {
            Fail(name, "not a string");
            return {};
        }
        const auto& text = value->get_ref<const std::string&>();
        if (text.size() > maxBytes) {
            Fail(name, "longer than " + std::to_string(maxBytes) + " bytes");
            return {};
        }
        if (HasControlCharacter(text)) {
            Fail(name, "holds a control character");
            return {};
        }
        return text;
    }

    // A finite number within [min, max]; rangeText says which, for the message.
    double Number(const char* name, double min, double max, double fallback, const char* rangeText) {
        const Json* value = Find(name, false);
        if (!value) return fallback;
        // Anything that is not a number becomes NaN, so the finite test below refuses it with the
        // same message as an out-of-range value.
        const double number = value->is_number() ? value->get<double>() : std::nan("");
        if (!std::isfinite(number) || number < min || number > max) {
            Fail(name, std::string("not a number ") + rangeText);
            return fallback;
        }
        return number;
    }

    int64_t WholeNonNegative(const char* name, bool required) {
        const Json* value = Find(name, required);
        if (!value) return 0;
        // Compared as unsigned before the cast, since a value above the int64_t maximum would not
        // fit the result. 1500 passes; 1500.5 and -1 reach the failure below.
        if (value->is_number_unsigned() &&
            value->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return static_cast<int64_t>(value->get<uint64_t>());
        if (value->is_number_integer() && value->get<int64_t>() >= 0) return value->get<int64_t>();
        Fail(name, "not a whole number from 0 up");
        return 0;
    }

    bool Bool(const char* name) {
        const Json* value = Find(name, false);
        if (!value) return false;
        if (!value->is_boolean()) {
            Fail(name, "not true or false");
            return false;
        }
        return value->get<bool>();
    }

    // A nested object; null when absent (and not required) or not an object.
    const Json* Object(const char* name, bool required) {
        const Json* value = Find(name, required);
        if (value && !value->is_object()) {
            Fail(name, "not an object");
            return nullptr;
        }
        return value;
    }

    void Fail(const std::string& name, const std::string& why) {
        if (error_.empty()) error_ = path_ + name + ": " + why;
    }

    // Under the path "load answer: ", the name "reward" gives "load answer: reward."; a nested
    // failure then reads "load answer: reward.amount: " and the reason.
    std::string PathOf(const char* name) const { return path_ + name + "."; }

  private:
    // The typed readers all look their field up here. After an earlier failure it returns null
    // without looking, which sends them to their defaults, so null does not by itself mean that
    // the field is absent.
    const Json* Find(const char* name, bool required) {
        if (!error_.empty()) return nullptr;
        auto it = object_.find(name);
        if (it == object_.end()) {
            if (required) Fail(name, "missing");
            return nullptr;
        }
        return &*it;
    }

    const Json& object_;
    std::string path_;
    std::string& error_;
};

// Fills the creative in place and may leave it half filled on a failure; ParseLoadAnswer then
// discards the whole answer.
void ReadCreative(const Json& object, const std::string& path, AdCreative& creative, std::string& error) {
    FieldReader fields(object, path, error);
    const std::string kind = fields.Text("kind", 16, true);
    if (error.empty() && kind != "card" && kind != "video") fields.Fail("kind", "not card or video");
    creative.kind = kind == "video" ? AdCreative::Kind::Video : AdCreative::Kind::Card;
    creative.headline = fields.Text("headline", kMaxHeadlineBytes, false);
    creative.body = fields.Text("body", kMaxBodyBytes, false);
    for (const auto& [name, colour] :
         {std::pair{"background", &creative.background}, {"accent", &creative.accent}}) {
        // An absent colour leaves the value already in the creative. One that is present must
        // parse, so an empty string is refused.
        if (!fields.Has(name)) continue;
        const std::string text = fields.Text(name, 7, true);
        if (!error.empty()) return;
        auto parsed = ParseColour(text);
        if (!parsed) return fields.Fail(name, "not a #rrggbb colour");
        *colour = *parsed;
    }
    const bool video = creative.kind == AdCreative::Kind::Video;
    creative.videoUrl = fields.Text("video_url", kMaxVideoUrlBytes, video);
    // A video needs a URL and a card may leave it out, but a URL given for either has to pass the
    // check.
    if (error.empty() && (video || !creative.videoUrl.empty()) && !IsHttpUrl(creative.videoUrl))
        fields.Fail("video_url", "not an http(s) URL");
    creative.seconds =
        static_cast<float>(fields.Number("seconds", 0, kMaxCreativeSeconds, 0, "from 0 to 120"));
}

void ReadFill(FieldReader& fields, AdLoadAnswer& answer, std::string& error) {
    answer.adId = fields.Text("ad_id", kMaxAdIdBytes, true);
    if (error.empty() && answer.adId.empty()) fields.Fail("ad_id", "empty");
    // The id is sent back to the network in reports and written to the log, so spaces, control
    // characters and non-ASCII bytes are refused.
    for (const unsigned char c : answer.adId)
        if (error.empty() && (c <= ' ' || c >= 0x7F)) fields.Fail("ad_id", "not printable ASCII");
    // Object gives null for a missing creative too, but has recorded the error by then, so
    // skipping the block loses nothing.
    if (const Json* creative = fields.Object("creative", true))
        ReadCreative(*creative, fields.PathOf("creative"), answer.creative, error);
    // A reward may be left out as a whole. Once present it must name its type, while a missing
    // amount reads as 0.
    if (const Json* reward = fields.Object("reward", false)) {
        FieldReader rewardFields(*reward, fields.PathOf("reward"), error);
        answer.reward.type = rewardFields.Text("type", kMaxRewardTypeBytes, true);
        answer.reward.amount =
            rewardFields.Number("amount", 0, std::numeric_limits<double>::max(), 0, "from 0 up");
    }
    if (const Json* paid = fields.Object("paid", false)) {
        FieldReader paidFields(*paid, fields.PathOf("paid"), error);
        answer.paid.currencyCode = paidFields.Text("currency", 3, true);
        // Text has already refused codes longer than three bytes; this catches short or lower-case
        // ones such as "US" and "usd".
        const bool iso =
            answer.paid.currencyCode.size() == 3 &&
            answer.paid.currencyCode.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
        if (error.empty() && !iso) paidFields.Fail("currency", "not three capital letters");
        answer.paid.valueMicros = paidFields.WholeNonNegative("micros", true);
    }
    // The answer's own default is passed as the fallback, so an absent expires_in keeps it.
    answer.expiresInSeconds = fields.Number("expires_in", kMinExpiresIn, kMaxExpiresIn,
                                            answer.expiresInSeconds, "from 1 to 172800");
    answer.showError = fields.Text("show_error", kMaxMessageBytes, false);
    answer.rewardAfterClose = fields.Bool("reward_after_close");
}

AdLoadAnswer ErrorAnswer(std::string message) {
    AdLoadAnswer answer;
    answer.result = AdLoadAnswer::Result::Error;
    answer.message = std::move(message);
    return answer;
}

// The network's own reason in an error answer's body, when there is one.
std::string ErrorBodyMessage(const std::string& body) {
    // A body that cannot be used gives an empty string instead of an error, because the caller
    // reports the HTTP error in any case and this only adds detail.
    if (body.size() > kMaxAnswerBytes) return {};
    auto parsed = ParseJson(body, kAnswerName);
    if (!parsed.value || !parsed.value->is_object()) return {};
    auto it = parsed.value->find("message");
    if (it == parsed.value->end() || !it->is_string()) return {};
    std::string message = it->get<std::string>();
    if (message.size() > kMaxMessageBytes || HasControlCharacter(message)) return {};
    return message;
}

// Any value other than Landscape is sent as portrait.
const char* OrientationName(AdOrientation orientation) {
    return orientation == AdOrientation::Landscape ? "landscape" : "portrait";
}

}  // namespace

// Ids of requests whose callbacks use the network object. An id leaves when its callback starts or
// when CancelAll empties the set.
struct DevAdNetwork::Pending {
    std::unordered_set<HttpRequestId> ids;
};

// Trailing slashes are stripped because the paths appended later begin with their own.
DevAdNetwork::DevAdNetwork(std::string baseUrl)
    : baseUrl_(std::move(baseUrl)), pending_(std::make_unique<Pending>()) {
    while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

DevAdNetwork::~DevAdNetwork() {
    // The callbacks reach pending_ through this, so they must be cancelled before the members are
    // destroyed.
    CancelAll();
}

void DevAdNetwork::Initialize(std::function<void(bool ready, const std::string& message)> done) {
    // The id is known only when Http::Get returns, after the callback has been built, so the two
    // share it through this heap cell. The callback must not run inside Get: it would erase 0, and
    // the id inserted afterwards would stay in the set.
    auto id = std::make_shared<HttpRequestId>(0);
    *id = Http::Get(baseUrl_ + "/ads/init", [this, id, done = std::move(done)](const HttpResult& result) {
        // Removed before done runs, so a CancelAll made from inside done does not cancel a request
        // that has already finished.
        pending_->ids.erase(*id);
        if (!result.ok()) return done(false, result.error);
        auto parsed = ParseJson(result.body, "init answer");
        if (!parsed.value) return done(false, parsed.error);
        const Json& answer = *parsed.value;
        if (!answer.is_object()) return done(false, "init answer: not a JSON object");
        auto ready = answer.find("ready");
        // Success needs a JSON true: 1 or "true" is refused here, and false is reported below as a
        // failure of its own.
        if (ready == answer.end() || !ready->is_boolean())
            return done(false, "init answer: ready: not true or false");
        if (!ready->get<bool>()) return done(false, "init answer: the network is not ready");
        done(true, {});
    });
    pending_->ids.insert(*id);
}

void DevAdNetwork::Load(const AdLoadQuery& query, std::function<void(const AdLoadAnswer&)> done) {
    // Size and orientation go out for every format. The unit id is the caller's free text, so it
    // is percent-encoded.
    const std::string url =
        baseUrl_ + "/ads/load?format=" + AdFormatName(query.format) +
        "&unit=" + Http::UrlEncode(query.unitId) + "&width=" + std::to_string(query.size.width) +
        "&height=" + std::to_string(query.size.height) + "&orientation=" + OrientationName(query.orientation);
    auto id = std::make_shared<HttpRequestId>(0);
    *id = Http::Get(url, [this, id, done = std::move(done)](const HttpResult& result) {
        pending_->ids.erase(*id);
        // A network error is passed on as it is, whereas an HTTP error may come with a body that
        // explains it, so that reason is appended when it can be read.
        if (result.networkError) return done(ErrorAnswer(result.error));
        if (result.httpError) {
            const std::string reason = ErrorBodyMessage(result.body);
            return done(ErrorAnswer(reason.empty() ? result.error : result.error + ": " + reason));
        }
        done(ParseLoadAnswer(result.body));
    });
    pending_->ids.insert(*id);
}

void DevAdNetwork::Report(const std::string& adId, const std::string& unitId, AdReportKind kind) {
    // Nothing waits for the answer, so nothing of ours is captured: it may outlive the network.
    Http::Get(baseUrl_ + "/ads/event?ad=" + Http::UrlEncode(adId) + "&unit=" + Http::UrlEncode(unitId) +
                  "&kind=" + AdReportKindName(kind),
              [](const HttpResult&) {});
}

void DevAdNetwork::CancelAll() {
    // Swapped out first: a cancelled request never calls back, but keep the set consistent anyway.
    std::unordered_set<HttpRequestId> ids;
    ids.swap(pending_->ids);
    for (const HttpRequestId id : ids) Http::Cancel(id);
}

// Size is tested before parsing, so an oversized body costs no parse; exactly 65536 bytes is still
// accepted.
AdLoadAnswer DevAdNetwork::ParseLoadAnswer(const std::string& body) {
    if (body.size() > kMaxAnswerBytes)
        return ErrorAnswer(std::string(kAnswerName) + ": larger than " + std::to_string(kMaxAnswerBytes) +
                           " bytes");
    auto parsed = ParseJson(body, kAnswerName);
    if (!parsed.value) return ErrorAnswer(parsed.error);
    const Json& object = *parsed.value;
    if (!object.is_object()) return ErrorAnswer(std::string(kAnswerName) + ": not a JSON object");

    // Declared before the reader that refers to it; the readers for creative, reward and paid
    // write into it too.
    std::string error;
    FieldReader fields(object, std::string(kAnswerName) + ": ", error);
    const std::string result = fields.Text("result", 16, true);
    AdLoadAnswer answer;
    if (error.empty()) {
        if (result == "fill") {
            answer.result = AdLoadAnswer::Result::Fill;
            ReadFill(fields, answer, error);
        } else if (result == "no_fill") {
            answer.result = AdLoadAnswer::Result::NoFill;
        } else if (result == "error") {
            answer.result = AdLoadAnswer::Result::Error;
            answer.message = fields.Text("message", kMaxMessageBytes, true);
        } else {
            fields.Fail("result", "not fill, no_fill or error");
        }
    }
    // Drops the answer however far it was filled. An error result sent by the network itself
    // leaves by the last return, with the network's message.
    if (!error.empty()) return ErrorAnswer(std::move(error));
    return answer;
}

}  // namespace engine
