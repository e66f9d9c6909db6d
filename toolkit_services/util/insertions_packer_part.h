#pragma once

#include <QString>

#include <vector>

// One part of a packer template: literal text or an insertion key.
struct InsertionsPackerPart {
    bool isInsertion = false;
    // The literal text, or the key of the insertion.
    QString text;

    bool operator==(const InsertionsPackerPart&) const = default;

    // Splits a template into its parts; keys are written between braces.
    // Throws InsertionsPackerError on a missing or redundant "}".
    static std::vector<InsertionsPackerPart> parseAll(const QString& templ);
};
