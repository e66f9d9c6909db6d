/*
 * Checks the media type, takes the boundary parameter and walks the body from delimiter to
 * delimiter. Each part's header lines are split at their first colon, and its content runs from
 * the blank line to the CRLF before the next delimiter. Name, file name and content type are then
 * lifted from the part headers.
 */
#include "tools/device_simulator/multipart_form.h"

#include <QList>

namespace device_simulator {

namespace {

// The first ';' piece is the main value and is skipped, and names compare case-insensitively. For
// `form-data; name="file"`, asking for "name" gives file. Surrounding quotes are stripped, but
// escapes are not handled.
QByteArray parameter(const QByteArray& header, const QByteArray& name) {
    // name=value or name="value" among ';'-separated parameters.
    const QList<QByteArray> pieces = header.split(';');
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        const auto eq = piece.indexOf('=');
        if (eq < 0) continue;
        if (piece.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0) continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Tells an absent parameter from an empty one, so filename="" still sets fileName, to an empty
// string.
bool hasParameter(const QByteArray& header, const QByteArray& name) {
    const QList<QByteArray> pieces = header.split(';');
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        const auto eq = piece.indexOf('=');
        if (eq > 0 && piece.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

std::optional<MultipartForm> MultipartForm::parse(const QByteArray& contentType, const QByteArray& body) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) return std::nullopt;
    const QByteArray boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty()) return std::nullopt;
    const QByteArray delimiter = "--" + boundary;

    MultipartForm form;
    qsizetype pos = 0;
    // A preamble is allowed, but the first delimiter must then follow a CRLF.
    if (!body.startsWith(delimiter)) {
        pos = body.indexOf("\r\n" + delimiter);
        if (pos < 0) return std::nullopt;
        pos += 2;
    }
    pos += delimiter.size();
    for (;;) {
        // After a delimiter, "--" ends the form and any epilogue is ignored; CRLF starts a part;
        // anything else is malformed.
        if (body.mid(pos, 2) == "--") return form;  // closing delimiter
        if (body.mid(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        const auto headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0) return std::nullopt;
        Part part;
        // Lines split on '\n' and are trimmed, which removes the '\r'. Blank lines are skipped,
        // and a line without a colon, or starting with one, rejects the body.
        for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.isEmpty()) continue;
            const auto colon = trimmed.indexOf(':');
            if (colon <= 0) return std::nullopt;
            part.headers.emplace_back(trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed());
        }
        // The CRLF before the next delimiter belongs to the delimiter, not the content.
        const auto next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0) return std::nullopt;
        part.content = body.mid(headEnd + 4, next - headEnd - 4);
        for (const auto& [name, value] : part.headers) {
            if (name.compare("content-disposition", Qt::CaseInsensitive) == 0) {
                part.name = QString::fromUtf8(parameter(value, "name"));
                if (hasParameter(value, "filename")) part.fileName = QString::fromUtf8(parameter(value, "filename"));
            } else if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
                part.contentType = value;
            }
        }
        form.parts.push_back(std::move(part));
        // Moves just past the next delimiter, where the "--" or CRLF check runs again.
        pos = next + 2 + delimiter.size();
    }
}

}  // namespace device_simulator
