/*
 * Finds one of the process's own TCP sockets by walking its open descriptors and comparing port
 * numbers, then shuts it down in both directions.
 */
#include "dev_backend/ConnectionCloser.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace dev_backend {

namespace {

int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    // No port is negative, so another address family cannot match a real port.
    return -1;
}

bool Matches(int fd, int localPort, int remotePort) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return false;
    // Fails for a listening socket, which has no peer, so a listener on the same local port is
    // passed over.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return false;
    return PortOf(local) == localPort && PortOf(peer) == remotePort;
}

}  // namespace

bool ShutDownConnection(int localPort, int remotePort) {
    // The HTTP library does not hand its handlers the socket, so find it by its two ports.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd(dir) || !Matches(fd, localPort, remotePort)) continue;
        // Shut down but not closed: the descriptor still belongs to the HTTP library, and closing
        // it here could let its number be reused before the library closes it.
        found = shutdown(fd, SHUT_RDWR) == 0;
        break;
    }
    closedir(dir);
    return found;
}

}  // namespace dev_backend
