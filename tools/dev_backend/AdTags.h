// The test ads' VAST documents, ASSETS/vast/<name>.xml, read on every request like the
// configuration documents; {BACKEND_URL} in them becomes this backend's base URL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dev_backend {

inline constexpr std::uintmax_t kMaxAdTagBytes = 256 * 1024;
inline constexpr std::size_t kMaxAdTagNameLength = 64;

struct AdTagAnswer {
    int status = 200;
    std::string body;         // the document, or the reason it is not served
    std::string contentType;  // of the document
};

// Letters, digits, '_' and '-' only, so a name never leaves the folder.
bool IsValidAdTagName(std::string_view name);

AdTagAnswer LoadAdTag(const std::filesystem::path& assetsDir, std::string_view name,
                      const std::string& baseUrl);

}  // namespace dev_backend
