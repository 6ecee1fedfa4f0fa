// Which callers count as this machine: the admin request is refused to anyone else.
#pragma once

#include <string_view>

namespace dev_backend {

// True for 127.0.0.0/8, ::1 and IPv4-mapped 127.x addresses, in the text form the server reports.
bool IsLoopbackAddress(std::string_view address);

}  // namespace dev_backend
