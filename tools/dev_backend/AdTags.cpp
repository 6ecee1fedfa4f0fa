#include "dev_backend/AdTags.h"

#include <fstream>
#include <sstream>

#include "dev_backend/GameDocuments.h"

namespace dev_backend {

namespace {

constexpr const char* kXml = "text/xml";

}  // namespace

bool IsValidAdTagName(std::string_view name) {
    if (name.empty() || name.size() > kMaxAdTagNameLength) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

AdTagAnswer LoadAdTag(const std::filesystem::path& assetsDir, std::string_view name,
                      const std::string& baseUrl) {
    if (!IsValidAdTagName(name)) return {404, "no such ad tag", {}};
    const auto file = assetsDir / "vast" / (std::string(name) + ".xml");
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return {404, "no such ad tag", {}};
    if (size > kMaxAdTagBytes) return {500, "the ad tag document is larger than 256 KiB", {}};
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return {500, "the ad tag document cannot be read", {}};
    std::string body = text.str();
    ReplaceBaseUrl(body, baseUrl);
    return {200, std::move(body), kXml};
}

}  // namespace dev_backend
