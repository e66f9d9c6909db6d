/*
 * Builds a multipart/form-data body in memory. Parts are kept in the order they were added, and
 * build() writes all of them out each time it is called. The boundary is fixed at construction, so
 * contentType() and build() always use the same boundary.
 */
#include "toolkit_services/repositories/base/http_multipart.h"

#include <QRandomGenerator>

namespace {

// Quotes a name for a Content-Disposition parameter; CR, LF and '"' are escaped
// the way browsers do it, so a file name cannot break the part's headers.
QByteArray quoted(const QString& text) {
    QByteArray out = text.toUtf8();
    out.replace("\r", "%0D").replace("\n", "%0A").replace("\"", "%22");
    return '"' + out + '"';
}

}  // namespace

// With no boundary given, 12 random bytes become 24 hex digits after the "----toolkit" prefix.
HttpMultipart::HttpMultipart(QByteArray boundary) : _boundary(std::move(boundary)) {
    if (_boundary.isEmpty()) {
        QByteArray random(12, Qt::Uninitialized);
        // generate fills three quint32 words, which is exactly the 12 bytes of the array.
        QRandomGenerator::global()->generate(reinterpret_cast<quint32*>(random.data()),
                                             reinterpret_cast<quint32*>(random.data() + random.size()));
        _boundary = "----toolkit" + random.toHex();
    }
}

void HttpMultipart::addText(const QString& name, const QByteArray& value) {
    // A text part has no file name and gets no Content-Type line.
    _parts.push_back(Part{name, std::nullopt, {}, value});
}

void HttpMultipart::addFile(const QString& name, const QString& fileName, const QByteArray& content,
                            const QByteArray& contentType) {
    _parts.push_back(Part{name, fileName, contentType, content});
}

QByteArray HttpMultipart::contentType() const {
    return "multipart/form-data; boundary=" + _boundary;
}

QByteArray HttpMultipart::build() const {
    QByteArray out;
    qsizetype size = 0;
    // The reserve is only an estimate: each part's content plus 200 bytes for its delimiter and
    // header lines, plus the closing delimiter. A longer part only makes the array grow.
    for (const auto& part : _parts) size += part.content.size() + 200;
    out.reserve(size + _boundary.size() + 8);
    for (const auto& part : _parts) {
        out += "--" + _boundary + "\r\n";
        out += "Content-Disposition: form-data; name=" + quoted(part.name);
        if (part.fileName) out += "; filename=" + quoted(*part.fileName);
        out += "\r\n";
        if (!part.contentType.isEmpty()) out += "Content-Type: " + part.contentType + "\r\n";
        out += "\r\n";
        out += part.content;
        // This CRLF belongs to the next delimiter, so the part's content itself goes out
        // unchanged.
        out += "\r\n";
    }
    // The closing delimiter has "--" after the boundary; with no parts, the body is this line
    // alone.
    out += "--" + _boundary + "--\r\n";
    return out;
}
