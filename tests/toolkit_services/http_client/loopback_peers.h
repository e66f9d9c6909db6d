#pragma once

#include <QHostAddress>
#include <QString>

#include <vector>

// Misbehaving peers on loopback addresses, built on plain sockets so that the
// kernel's accept queue and buffers can be controlled.
namespace loopback_peers {

// An address and port where nothing listens (a port that was just free).
struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
    QString url(const QString& scheme = QStringLiteral("http")) const;
};
Endpoint refusingEndpoint();

// A listener that never accepts, with its accept queue already full: new
// connects get no answer at all and hang until the client gives up.
class BlackHoleListener {
public:
    BlackHoleListener();
    ~BlackHoleListener();
    const Endpoint& endpoint() const { return _endpoint; }

private:
    int _listenFd = -1;
    std::vector<int> _fillers;
    Endpoint _endpoint;
};

// A listener whose connections complete but are never read (tiny receive
// buffer): a client writing a large body stalls.
class NonReadingListener {
public:
    NonReadingListener();
    ~NonReadingListener();
    const Endpoint& endpoint() const { return _endpoint; }

private:
    int _listenFd = -1;
    Endpoint _endpoint;
};

// Open descriptors of this process.
int openDescriptorCount();

}  // namespace loopback_peers
