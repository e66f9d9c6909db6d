#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// A length limit on what the operator types or pastes: an edit adds
// characters only while the text stays within `limit`; what does not fit is
// dropped. A text put in with setTextAsIs() is kept whole however long it
// is, and typing may then shorten it but never lengthen it.
class TypedLengthValidator : public QValidator {
    Q_OBJECT
public:
    // Installs itself on the field (which owns it).
    TypedLengthValidator(QLineEdit* field, int limit);

    int limit() const { return _limit; }
    void setLimit(int limit) { _limit = limit; }
    // Puts a text into the field uncut.
    void setTextAsIs(const QString& text);

    State validate(QString& input, int& pos) const override;

private:
    QLineEdit* _field;
    int _limit;
    QString _accepted;
};
