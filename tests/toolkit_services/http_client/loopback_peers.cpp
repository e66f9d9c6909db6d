/*
 * Builds misbehaving loopback test peers from raw POSIX sockets. boundSocket binds to a random
 * loopback address with a kernel-chosen port and records both in an Endpoint. refusingEndpoint
 * closes that socket without listening. BlackHoleListener listens with backlog 0 and jams its
 * queue with filler connects. NonReadingListener listens with a small receive buffer and never
 * accepts. Each listener closes its own descriptors in its destructor, and openDescriptorCount
 * counts the entries under /proc/self/fd.
 */
#include "tests/toolkit_services/http_client/loopback_peers.h"

#include <QDir>
#include <QTcpServer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tools/device_simulator/loopback_allocator.h"

namespace loopback_peers {

namespace {

// Binds a TCP socket to a random loopback address (port chosen by the kernel).
int boundSocket(Endpoint& endpoint, int receiveBuffer = 0) {
    // Each failed bind closes its descriptor and retries with another random address; after 100
    // failures it throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QHostAddress address = device_simulator::LoopbackAllocator::randomAddress();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) throw std::runtime_error("socket failed");
        // Set before bind and listen, so the size is already in place when connections arrive.
        if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(address.toIPv4Address());
        // Port 0 makes the kernel pick a free port, which getsockname reads back below.
        sa.sin_port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
            socklen_t len = sizeof sa;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
            endpoint.address = address;
            endpoint.port = ntohs(sa.sin_port);
            return fd;
        }
        ::close(fd);
    }
    throw std::runtime_error("no loopback address to bind");
}

bool connectsWithin(int fd, const Endpoint& endpoint, int ms) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(endpoint.address.toIPv4Address());
    sa.sin_port = htons(endpoint.port);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return true;
    pollfd p{fd, POLLOUT, 0};
    // A timeout or poll error means not connected. Once the socket is writable, SO_ERROR tells
    // success from refusal.
    if (::poll(&p, 1, ms) <= 0) return false;
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    return error == 0;
}

}  // namespace

QString Endpoint::url(const QString& scheme) const {
    return scheme + QStringLiteral("://") + address.toString() + QLatin1Char(':') + QString::number(port);
}

Endpoint refusingEndpoint() {
    Endpoint endpoint;
    const int fd = boundSocket(endpoint);
    ::close(fd);  // bound, never listened: nothing answers there
    return endpoint;
}

BlackHoleListener::BlackHoleListener() {
    _listenFd = boundSocket(_endpoint);
    if (::listen(_listenFd, 0) != 0) throw std::runtime_error("listen failed");
    // Fill the accept queue; once a connect hangs, the queue is full.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        _fillers.push_back(fd);
        // The first filler that cannot connect within 200 ms shows the queue is full. It stays in
        // _fillers so the destructor closes it. If eight connects succeed, the constructor throws.
        if (!connectsWithin(fd, _endpoint, 200)) return;
    }
    throw std::runtime_error("could not fill the accept queue");
}

BlackHoleListener::~BlackHoleListener() {
    for (int fd : _fillers) ::close(fd);
    if (_listenFd >= 0) ::close(_listenFd);
}

NonReadingListener::NonReadingListener() {
    // Connections complete into the queue of 16 but are never accepted or read, so a large write
    // fills the buffers and stalls.
    _listenFd = boundSocket(_endpoint, 4096);
    if (::listen(_listenFd, 16) != 0) throw std::runtime_error("listen failed");
}

NonReadingListener::~NonReadingListener() {
    if (_listenFd >= 0) ::close(_listenFd);
}

int openDescriptorCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries |
                                                                               QDir::System).size());
}

}  // namespace loopback_peers
