#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A multipart/form-data body, parts written in the order they were added.
class HttpMultipart {
public:
    // A random boundary unless one is given.
    explicit HttpMultipart(QByteArray boundary = {});

    void addText(const QString& name, const QByteArray& value);
    void addFile(const QString& name, const QString& fileName, const QByteArray& content,
                 const QByteArray& contentType = "application/octet-stream");

    const QByteArray& boundary() const { return _boundary; }
    // "multipart/form-data; boundary=<boundary>"
    QByteArray contentType() const;
    QByteArray build() const;

private:
    struct Part {
        QString name;
        std::optional<QString> fileName;
        QByteArray contentType;
        QByteArray content;
    };
    QByteArray _boundary;
    std::vector<Part> _parts;
};
