// Read as JSON rather than cut at fixed characters: a cut keeps stray quotes and splits an IPv6
// address at its first colon. Whatever is found must parse as an address before it is kept, since
// it goes on into score uploads and ad-tag URLs.
#include "services/backend/AddressAnswer.h"

#include <arpa/inet.h>

#include "platform/core/Log.h"
#include "platform/core/TextTrim.h"
#include "platform/json/Json.h"

namespace Nembra::OrvDigital {
namespace {

// The longest IPv6 text form (with an embedded IPv4 tail) is 45 characters.
constexpr size_t kMaxAddressLength = 45;

// The "ip" member when there is one (it must then be a string); else the only string member.
const engine::Json* AddressMember(const engine::Json& root) {
    if (!root.is_object()) return nullptr;
    if (const auto ip = root.find("ip"); ip != root.end()) return ip->is_string() ? &*ip : nullptr;
    const engine::Json* only = nullptr;
    for (const auto& member : root) {
        if (!member.is_string()) continue;
        if (only) return nullptr;
        only = &member;
    }
    return only;
}

}  // namespace

bool AddressAnswer::IsIpAddress(std::string_view text) {
    if (text.empty() || text.size() > kMaxAddressLength) return false;
    const std::string terminated(text);  // inet_pton reads up to a NUL
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, terminated.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, terminated.c_str(), buffer) == 1;
}

std::optional<std::string> AddressAnswer::Read(std::string_view body) {
    engine::JsonParseResult parsed = engine::ParseJson(body, "address answer");
    if (!parsed.value) return std::nullopt;
    const engine::Json* member = AddressMember(*parsed.value);
    if (!member) return std::nullopt;
    const std::string_view address = engine::TrimSpace(member->get_ref<const std::string&>());
    if (!IsIpAddress(address)) return std::nullopt;
    return std::string(address);
}

bool AddressAnswer::Apply(std::string_view body, std::string_view answerName,
                          std::optional<std::string>& userIp) {
    std::optional<std::string> address = Read(body);
    if (!address) {
        engine::Log::Info("ip: no valid address in the " + std::string(answerName) + " answer; kept " +
                          (userIp ? "\"" + *userIp + "\"" : std::string("none")));
        return false;
    }
    userIp = std::move(address);
    return true;
}

}  // namespace Nembra::OrvDigital
