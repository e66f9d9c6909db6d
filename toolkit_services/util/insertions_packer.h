#pragma once

#include "toolkit_services/util/insertions_packer_error.h"
#include "toolkit_services/util/insertions_packer_part.h"

#include <QString>
#include <QStringList>
#include <tsl/ordered_map.h>

#include <functional>
#include <vector>

// A text template with insertions ("{key}"), compiled once and rendered per value.
template <typename T>
class InsertionsPacker {
public:
    using Insertion = std::function<QString(const T&)>;
    using Insertions = tsl::ordered_map<QString, Insertion>;

    // Compiles the template; `insertions` maps each allowed key to its text.
    // Throws InsertionsPackerError on a template error or an unknown key
    // (the allowed keys are listed in the map's order).
    static InsertionsPacker parse(const QString& templ, const Insertions& insertions) {
        InsertionsPacker packer;
        for (const auto& part : InsertionsPackerPart::parseAll(templ)) {
            if (!part.isInsertion) {
                packer.parts.push_back([text = part.text](const T&) { return text; });
                continue;
            }
            const auto found = insertions.find(part.text);
            if (found == insertions.end() || !found->second) {
                QStringList allowed;
                for (const auto& [key, insertion] : insertions) allowed.push_back(key);
                throw InsertionsPackerError{QStringLiteral("Not supported insertion: {") +
                                            part.text + QStringLiteral("}, allowed: ") +
                                            allowed.join(QStringLiteral(", "))};
            }
            packer.parts.push_back(found->second);
        }
        return packer;
    }

    // The rendered text for the value.
    QString build(const T& value) const {
        QString result;
        for (const auto& part : parts) result += part(value);
        return result;
    }

    // One text-producing function per template part, in order.
    std::vector<Insertion> parts;
};
