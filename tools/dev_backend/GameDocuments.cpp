/*
 * Turns a JSON file on disk into a status, a body and a log line for the HTTP layer.
 * LoadGameDocument maps a game id to a path and hands over to LoadDocumentFile, which reads the
 * file, puts the base URL in, and only then parses, so the checks see the very text that is sent.
 * A broken document gives the client a general message with status 500, while the path and place
 * go into the defect field.
 */
#include "dev_backend/GameDocuments.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace dev_backend {

namespace {

constexpr std::string_view kBaseUrlPlaceholder = "{BACKEND_URL}";

std::string ErrorBody(const std::string& message) {
    return nlohmann::json{{"error", message}}.dump();
}

DocumentAnswer Broken(const std::string& file, const std::string& where) {
    return {500, ErrorBody("the configuration document of this game is broken"), file + ": " + where};
}

}  // namespace

void ReplaceBaseUrl(std::string& text, const std::string& baseUrl) {
    // The search resumes after the inserted URL, so a baseUrl that itself held the placeholder
    // could not loop forever.
    for (auto at = text.find(kBaseUrlPlaceholder); at != std::string::npos;
         at = text.find(kBaseUrlPlaceholder, at + baseUrl.size()))
        text.replace(at, kBaseUrlPlaceholder.size(), baseUrl);
}

DocumentAnswer LoadGameDocument(const std::filesystem::path& assetsDir, std::int32_t gameId,
                                const std::string& baseUrl) {
    // The name comes from the parsed number, never from the request text.
    const auto file = assetsDir / "games" / (std::to_string(gameId) + ".json");
    std::error_code ec;
    // With ec passed, a failed lookup answers 404 like an absent file instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec))
        return {404, ErrorBody("no game with id " + std::to_string(gameId)), {}};
    return LoadDocumentFile(file, baseUrl);
}

DocumentAnswer LoadDocumentFile(const std::filesystem::path& file, const std::string& baseUrl) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return Broken(file.string(), "cannot be read: " + ec.message());
    if (size > kMaxDocumentBytes) return Broken(file.string(), "larger than 1 MiB");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return Broken(file.string(), "cannot be read");
    std::string body = text.str();
    ReplaceBaseUrl(body, baseUrl);

    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error& e) {
        return Broken(file.string(), "not valid JSON near byte " + std::to_string(e.byte));
    }
    if (!parsed.is_object()) return Broken(file.string(), "at /: not an object");
    // The order matters: a non-const operator[] would add a missing "game" key, so contains runs
    // first.
    if (!parsed.contains("game") || !parsed["game"].is_array() || parsed["game"].empty() ||
        !parsed["game"][0].is_object())
        return Broken(file.string(), "at /game: not an array holding the game object");
    // The substituted text is sent, not a dump of parsed, so key order and spacing stay as edited.
    return {200, std::move(body), {}};
}

}  // namespace dev_backend
