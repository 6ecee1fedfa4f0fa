// The device's public address as the address host reports it, in its answer to the address lookup
// and in its answer to the device-id upload: a JSON object whose "ip" member (or only string
// member) holds the address.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Nembra::OrvDigital {

class AddressAnswer {
  public:
    // The address, trimmed, when the body names a valid IPv4 or IPv6 address; otherwise none.
    static std::optional<std::string> Read(std::string_view body);
    // Stores the answer's address in userIp; without one, leaves userIp as it was and logs one
    // line naming the answer (e.g. "address lookup"). True when userIp was set.
    static bool Apply(std::string_view body, std::string_view answerName, std::optional<std::string>& userIp);

    static bool IsIpAddress(std::string_view text);
};

}  // namespace Nembra::OrvDigital
