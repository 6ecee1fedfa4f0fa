/*
 * Makes sure the data folder holds a CA pair and a server pair signed by that CA, then returns the
 * paths. EnsureServerCertificate drives everything: it settles the CA first, because the server
 * certificate is both checked against it and signed with it. New certificates go from MakeCert
 * through ToPem into WriteFileAtomically. Nothing is remembered between calls, so the PEM files
 * are the only state and each start judges them afresh.
 */
#include "dev_backend/CertificateAuthority.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace dev_backend {

namespace {

constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;
// A server certificate with a day or less left counts as expired, so a backend started now does
// not lose it within hours.
constexpr long kRenewBeforeSeconds = 24L * 3600L;

// These deleters let the early returns below drop keys and certificates without explicit free
// calls.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// ERR_get_error removes the oldest entry from this thread's queue, so a second call would report a
// different one.
std::string OpenSslError() {
    char buffer[256];
    ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
    return buffer;
}

// Null stands for a missing file and for unreadable PEM alike; a caller that must tell them apart
// has to test for the file itself.
Cert ReadCert(const std::filesystem::path& file) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "r"), BIO_free);
    return Cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Key ReadKey(const std::filesystem::path& file) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "r"), BIO_free);
    return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Written beside the target and renamed over it, so a crash never leaves half a PEM file.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text, mode_t mode) {
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    const auto tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // A short write counts as failure, so a truncated text is never renamed into place.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The call stands before "&& ok" so that fsync and close run even after a failed write; the
    // other way round, the descriptor would leak. Syncing before the rename puts the data on disk
    // before the final name points to it.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok && std::rename(tmp.c_str(), file.c_str()) == 0;
}

// Runs the writer against a memory BIO. An empty string means failure, which is why WriteCert and
// WriteKey test for it before touching a file.
template <typename Writer>
std::string ToPem(Writer&& write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || !write(bio.get())) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO and go away with it on return, so they are copied.
    return std::string(data, static_cast<std::size_t>(size));
}

bool WriteCert(const std::filesystem::path& file, X509* cert) {
    const auto pem = ToPem([&](BIO* b) { return PEM_write_bio_X509(b, cert) == 1; });
    return !pem.empty() && WriteFileAtomically(file, pem, 0644);
}

// Without a cipher the key is stored unencrypted; mode 0600 is what limits it to the owner.
bool WriteKey(const std::filesystem::path& file, EVP_PKEY* key) {
    const auto pem = ToPem(
        [&](BIO* b) { return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
    return !pem.empty() && WriteFileAtomically(file, pem, 0600);
}

// The context names issuer and subject because values such as "hash" and "keyid" are computed from
// their keys and extensions, not read from the text alone.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not adding worked.
    X509_EXTENSION_free(ext);
    return ok;
}

bool SetRandomSerial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    // Serials are signed integers: a first byte of 0xFF would read as negative, and masking makes
    // it 0x7F.
    bytes[0] &= 0x7F;  // a positive serial
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    // Writes straight into the certificate's own serial field, so no separate set call follows.
    const bool ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    return ok;
}

// A certificate for `key`, named `commonName`, signed by issuer (itself when issuer is null).
Cert MakeCert(EVP_PKEY* key, const char* commonName, long days, X509* issuer, EVP_PKEY* issuerKey,
              const std::initializer_list<std::pair<int, const char*>>& extensions) {
    Cert cert(X509_new());
    // Version numbers count from zero: 2 means X.509 v3, the version that allows extensions.
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !SetRandomSerial(cert.get())) return nullptr;
    // Starting an hour in the past lets a client whose clock runs slightly behind accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24L * 3600L);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tumbleguard dev"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // For a self-signed certificate the signer is the certificate itself, so its subject name and
    // public key must be filled in before the issuer name and the extensions are derived from
    // them.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    for (const auto& [nid, value] : extensions)
        if (!AddExtension(cert.get(), signer, nid, value)) return nullptr;
    // The signature covers all the fields above, so signing comes last; a later change would
    // invalidate it.
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0) return nullptr;
    return cert;
}

bool ExpiresSoon(X509* cert) {
    time_t limit = time(nullptr) + kRenewBeforeSeconds;
    // X509_cmp_time gives 0 for a date it cannot read, so "<= 0" treats that as expiring too.
    return X509_cmp_time(X509_get0_notAfter(cert), &limit) <= 0;
}

// The first check compares names and identifiers only. A CA made anew carries the same name, so
// the signature check is what proves that this very key signed the certificate.
bool IssuedBy(X509* cert, X509* ca, EVP_PKEY* caKey) {
    return X509_check_issued(ca, cert) == X509_V_OK && X509_verify(cert, caKey) == 1;
}

}  // namespace

std::optional<ServerCertificate> EnsureServerCertificate(const std::filesystem::path& dataDir,
                                                         std::string& error) {
    const ServerCertificate paths{dataDir / "ca.pem", dataDir / "server.pem", dataDir / "server.key"};
    const auto caKeyFile = dataDir / "ca.key";

    Cert ca;
    Key caKey;
    const bool caCertThere = std::filesystem::exists(paths.caFile);
    const bool caKeyThere = std::filesystem::exists(caKeyFile);
    // One file of the pair is enough to take this branch. A lone file then fails the pair check
    // instead of being replaced, since a new CA would break clients that trust the old one.
    if (caCertThere || caKeyThere) {
        ca = ReadCert(paths.caFile);
        caKey = ReadKey(caKeyFile);
        if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
            error = dataDir.string() +
                    ": ca.pem and ca.key are not a readable matching pair; move them away to make a new CA";
            return std::nullopt;
        }
    } else {
        caKey.reset(EVP_EC_gen("P-256"));
        if (caKey)
            ca = MakeCert(caKey.get(), "Tumbleguard dev backend CA", kCaDays, nullptr, nullptr,
                          {{NID_basic_constraints, "critical,CA:TRUE"},
                           {NID_key_usage, "critical,keyCertSign,cRLSign"},
                           {NID_subject_key_identifier, "hash"}});
        // The key first: a CA certificate without its key could never sign again.
        if (!ca || !WriteKey(caKeyFile, caKey.get()) || !WriteCert(paths.caFile, ca.get())) {
            error = dataDir.string() + ": cannot create the CA: " + OpenSslError();
            return std::nullopt;
        }
    }

    // Unlike the CA, a missing or unreadable server pair is no error: the null results just lead
    // to a new pair below.
    Cert server = ReadCert(paths.certFile);
    Key serverKey = ReadKey(paths.keyFile);
    // The order matters: the null tests guard the calls after them.
    const bool reusable = server && serverKey && X509_check_private_key(server.get(), serverKey.get()) == 1 &&
                          IssuedBy(server.get(), ca.get(), caKey.get()) && !ExpiresSoon(server.get());
    if (reusable) return paths;

    serverKey.reset(EVP_EC_gen("P-256"));
    if (serverKey)
        server = MakeCert(serverKey.get(), "localhost", kServerDays, ca.get(), caKey.get(),
                          {{NID_basic_constraints, "critical,CA:FALSE"},
                           {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                           {NID_ext_key_usage, "serverAuth"},
                           {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                           {NID_authority_key_identifier, "keyid"}});
    // If the process dies between the two writes, the new key lies beside an old or absent
    // certificate; the next start finds that they do not match and makes both again.
    if (!server || !WriteKey(paths.keyFile, serverKey.get()) || !WriteCert(paths.certFile, server.get())) {
        error = dataDir.string() + ": cannot create the server certificate: " + OpenSslError();
        return std::nullopt;
    }
    return paths;
}

}  // namespace dev_backend
