// Drops one of this process's TCP connections without an answer, as a dead server would.
#pragma once

namespace dev_backend {

// Shuts down the socket whose local and peer ports are these; false when none matches.
bool ShutDownConnection(int localPort, int remotePort);

}  // namespace dev_backend
