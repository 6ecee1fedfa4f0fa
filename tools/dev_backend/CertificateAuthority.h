// The backend's own CA and the server certificate it signs, kept in the data folder: the game
// trusts DATA_DIR/ca.pem, so the CA is made once and reused on every later start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dev_backend {

struct ServerCertificate {
    std::filesystem::path caFile;
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
};

// Creates what is missing (the CA only when neither of its files exists; a server certificate
// when it is missing, not from this CA, or about to expire). Nullopt and a one-line reason when
// existing files cannot be read: they are never overwritten.
std::optional<ServerCertificate> EnsureServerCertificate(const std::filesystem::path& dataDir,
                                                         std::string& error);

}  // namespace dev_backend
