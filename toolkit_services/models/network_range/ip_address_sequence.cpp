#include "toolkit_services/models/network_range/ip_address_sequence.h"

#include <algorithm>

QString IpAddressSequence::Iterator::operator*() const {
    if (_portHost.isEmpty()) return addressText(_current);
    return _portHost + QString::number(_current);
}

IpAddressSequence IpAddressSequence::addresses(int64_t firstCode, int64_t lastCode) {
    IpAddressSequence sequence;
    sequence._first = firstCode;
    sequence._end = std::max(firstCode, lastCode + 1);
    sequence._cursor = firstCode;
    return sequence;
}

IpAddressSequence IpAddressSequence::ports(int64_t code, int firstPort, int lastPort) {
    IpAddressSequence sequence;
    sequence._portHost = addressText(code) + u':';
    sequence._first = firstPort;
    sequence._end = std::max<int64_t>(firstPort, int64_t{lastPort} + 1);
    sequence._cursor = firstPort;
    return sequence;
}

std::optional<QString> IpAddressSequence::next() {
    if (_cursor >= _end) return std::nullopt;
    return *Iterator(_portHost, _cursor++);
}

QString IpAddressSequence::addressText(int64_t code) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg((code >> 24) & 0xFF)
        .arg((code >> 16) & 0xFF)
        .arg((code >> 8) & 0xFF)
        .arg(code & 0xFF);
}
