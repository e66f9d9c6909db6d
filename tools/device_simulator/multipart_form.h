#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace device_simulator {

// A parsed multipart/form-data body.
struct MultipartForm {
    struct Part {
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        QString name;
        std::optional<QString> fileName;
        QByteArray contentType;
        QByteArray content;
    };
    std::vector<Part> parts;

    // Parses `body` with the boundary from `contentType`; nullopt when malformed.
    static std::optional<MultipartForm> parse(const QByteArray& contentType, const QByteArray& body);
};

}  // namespace device_simulator
