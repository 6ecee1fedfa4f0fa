// The designer-edited configuration documents, one per game id under ASSETS/games/<id>.json,
// read on every request so an edit shows without a restart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace dev_backend {

inline constexpr std::uintmax_t kMaxDocumentBytes = 1 << 20;

struct DocumentAnswer {
    int status = 200;
    std::string body;    // the document, or {"error": ...}
    std::string defect;  // for the log: one line naming the file and the place, when the file is bad
};

// {BACKEND_URL} in the document becomes baseUrl; the ad-tag placeholders stay for the game.
DocumentAnswer LoadGameDocument(const std::filesystem::path& assetsDir, std::int32_t gameId,
                                const std::string& baseUrl);
// One named file (--gdd): missing or unreadable is a broken document, not an unknown game.
DocumentAnswer LoadDocumentFile(const std::filesystem::path& file, const std::string& baseUrl);

void ReplaceBaseUrl(std::string& text, const std::string& baseUrl);

}  // namespace dev_backend
