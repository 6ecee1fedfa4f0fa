// Parses through a SAX wrapper so every fault, including number overflow, arrives with its
// byte offset, which is turned into line:column of the source text.
#include "platform/json/Json.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace engine {
namespace {

constexpr size_t kMaxDepth = 512;

struct TextPosition {
    size_t line = 1;
    size_t column = 1;
};

// offset is the 0-based index of the offending byte; past the end means end of input.
TextPosition PositionOf(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    TextPosition position;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++position.line;
            lineStart = i + 1;
        }
    }
    position.column = offset - lineStart + 1;
    return position;
}

std::string FormatError(std::string_view source, std::string_view text, size_t offset,
                        std::string_view message) {
    const TextPosition at = PositionOf(text, offset);
    return std::string(source) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
           std::string(message);
}

// nlohmann prefixes "[json.exception.x.N] " and repeats its own position; keep only the reason.
std::string ReasonOf(const std::string& what) {
    std::string reason = what;
    if (!reason.empty() && reason.front() == '[') {
        const size_t close = reason.find("] ");
        if (close != std::string::npos) reason.erase(0, close + 2);
    }
    if (reason.rfind("parse error", 0) == 0) {
        const size_t colon = reason.find(": ");
        if (colon != std::string::npos) reason.erase(0, colon + 2);
    }
    return reason;
}

// Returns the offset of the first bracket that goes past kMaxDepth, or npos.
size_t TooDeepAt(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

// Forwards to nlohmann's DOM builder but records the failure instead of throwing.
class CollectingSax {
  public:
    explicit CollectingSax(Json& root) : dom(root, false) {}

    bool null() { return dom.null(); }
    bool boolean(bool value) { return dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return dom.number_float(value, text);
    }
    bool string(Json::string_t& value) { return dom.string(value); }
    bool binary(Json::binary_t& value) { return dom.binary(value); }
    bool start_object(std::size_t size) { return dom.start_object(size); }
    bool key(Json::string_t& value) { return dom.key(value); }
    bool end_object() { return dom.end_object(); }
    bool start_array(std::size_t size) { return dom.start_array(size); }
    bool end_array() { return dom.end_array(); }
    bool parse_error(std::size_t bytesRead, const std::string& /*token*/,
                     const nlohmann::detail::exception& ex) {
        failed = true;
        // bytesRead counts the offending byte itself.
        failureOffset = bytesRead > 0 ? bytesRead - 1 : 0;
        failureReason = ReasonOf(ex.what());
        return false;
    }

    bool failed = false;
    size_t failureOffset = 0;
    std::string failureReason;

  private:
    nlohmann::detail::json_sax_dom_parser<Json> dom;
};

JsonParseResult Failure(std::string error) {
    return JsonParseResult{std::nullopt, std::move(error)};
}

}  // namespace

JsonParseResult ParseJson(std::string_view text, std::string_view sourceName) {
    const size_t deepAt = TooDeepAt(text);
    if (deepAt != std::string_view::npos) {
        return Failure(FormatError(sourceName, text, deepAt,
                                   "nesting deeper than " + std::to_string(kMaxDepth) + " levels"));
    }
    Json root;
    CollectingSax sax(root);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const std::exception& ex) {
        // The SAX path reports through parse_error; this guards allocation failures and the like.
        return Failure(std::string(sourceName) + ": " + ex.what());
    }
    if (sax.failed) return Failure(FormatError(sourceName, text, sax.failureOffset, sax.failureReason));
    if (!ok) return Failure(std::string(sourceName) + ": could not parse JSON");
    return JsonParseResult{std::move(root), {}};
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::string* error,
                                        size_t maxBytes) {
    auto fail = [&](const std::string& reason) -> std::optional<std::string> {
        if (error) *error = file.string() + ": " + reason;
        return std::nullopt;
    };
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return fail("is a directory");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!stream) return fail(std::strerror(errno));
    std::string content;
    char buffer[65536];
    size_t got = 0;
    // Counted while reading, not asked of the file system first: a pipe or a growing file has no
    // size to ask.
    while ((got = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0) {
        if (got > maxBytes - content.size())
            return fail("larger than " + std::to_string(maxBytes) + " bytes, the most a data file may hold");
        content.append(buffer, got);
    }
    if (std::ferror(stream.get())) return fail(std::string("read failed: ") + std::strerror(errno));
    return content;
}

}  // namespace engine
