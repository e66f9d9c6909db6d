#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// HTTP Digest authentication (RFC 2617 with MD5 and qop "auth"): the hashes
// of one exchange, and the reading of the parameter lists that the
// "WWW-Authenticate" and "Authorization" headers carry. Header-only, so that
// the device simulator checks with the same code without linking the library.
class DigestAuth {
public:
    // One header value: the scheme and its parameters in order, names
    // lower-cased, quoted values without their quotes and escapes.
    struct Header {
        QString scheme;
        std::vector<std::pair<QString, QString>> params;

        // The value of the first parameter of that name (compared without case).
        std::optional<QString> param(const QString& name) const;
    };

    // MD5 of the UTF-8 text of the parts joined by ":", in lower-case hexadecimal.
    static QString md5Hex(const QStringList& parts);
    static QString ha1(const QString& username, const QString& realm, const QString& password);
    // The method is upper-cased first.
    static QString ha2(const QString& method, const QString& uri);
    // The request digest for qop "auth".
    static QString response(const QString& ha1, const QString& nonce, const QString& nc, const QString& cnonce,
                            const QString& ha2);
    static QString response(const QString& username, const QString& realm, const QString& password,
                            const QString& method, const QString& uri, const QString& nonce, const QString& nc,
                            const QString& cnonce);

    // Reads `Scheme name=token, name="quoted \" text", ...`. None for a value
    // that is not of that form (no scheme, an unterminated quote, a parameter
    // without "=").
    static std::optional<Header> parseHeader(const QString& value);
};

inline std::optional<QString> DigestAuth::Header::param(const QString& name) const {
    for (const auto& [key, value] : params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

inline QString DigestAuth::md5Hex(const QStringList& parts) {
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(u':').toUtf8(), QCryptographicHash::Md5).toHex());
}

inline QString DigestAuth::ha1(const QString& username, const QString& realm, const QString& password) {
    return md5Hex({username, realm, password});
}

inline QString DigestAuth::ha2(const QString& method, const QString& uri) { return md5Hex({method.toUpper(), uri}); }

inline QString DigestAuth::response(const QString& ha1, const QString& nonce, const QString& nc, const QString& cnonce,
                             const QString& ha2) {
    return md5Hex({ha1, nonce, nc, cnonce, QStringLiteral("auth"), ha2});
}

inline QString DigestAuth::response(const QString& username, const QString& realm, const QString& password,
                             const QString& method, const QString& uri, const QString& nonce, const QString& nc,
                             const QString& cnonce) {
    return response(ha1(username, realm, password), nonce, nc, cnonce, ha2(method, uri));
}

inline std::optional<DigestAuth::Header> DigestAuth::parseHeader(const QString& value) {
    Header header;
    const qsizetype length = value.size();
    qsizetype i = 0;
    auto skipSpaces = [&] {
        while (i < length && (value[i] == u' ' || value[i] == u'\t')) ++i;
    };
    skipSpaces();
    const qsizetype schemeStart = i;
    while (i < length && value[i] != u' ' && value[i] != u'\t') ++i;
    header.scheme = value.mid(schemeStart, i - schemeStart);
    if (header.scheme.isEmpty() || header.scheme.contains(u'=') || header.scheme.contains(u',')) {
        return std::nullopt;
    }
    while (true) {
        skipSpaces();
        while (i < length && value[i] == u',') {
            ++i;
            skipSpaces();
        }
        if (i >= length) break;
        const qsizetype nameStart = i;
        while (i < length && value[i] != u'=' && value[i] != u',' && value[i] != u' ' && value[i] != u'\t') ++i;
        const QString name = value.mid(nameStart, i - nameStart).toLower();
        skipSpaces();
        if (name.isEmpty() || i >= length || value[i] != u'=') return std::nullopt;
        ++i;
        skipSpaces();
        QString text;
        if (i < length && value[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < length) {
                const QChar c = value[i++];
                if (c == u'\\' && i < length) {
                    text.append(value[i++]);
                } else if (c == u'"') {
                    closed = true;
                    break;
                } else {
                    text.append(c);
                }
            }
            if (!closed) return std::nullopt;
        } else {
            const qsizetype start = i;
            while (i < length && value[i] != u',' && value[i] != u' ' && value[i] != u'\t') ++i;
            text = value.mid(start, i - start);
        }
        header.params.emplace_back(name, text);
        skipSpaces();
        if (i < length && value[i] != u',') return std::nullopt;
    }
    return header;
}
