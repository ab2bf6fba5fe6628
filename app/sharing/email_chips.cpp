#include "sharing/email_chips.h"

#include "core/localization.h"
#include "core/text_helpers.h"
#include "sharing/contacts.h"

#include <QRegularExpression>
#include <QScopeGuard>

const QString EmailChipsState::sentinel = QStringLiteral("\u200B");

static const QRegularExpression &separators()
{
    static const QRegularExpression re(QStringLiteral("[,;\\s\u060C]+"));
    return re;
}

static QString clean(QString text)
{
    // trimmed() does not count the zero-width space as white space, so it is removed separately,
    // and first, so that spaces next to it reach the ends and are trimmed too.
    text.remove(EmailChipsState::sentinel);
    return text.trimmed();
}

EmailChipsState::EmailChipsState(Contacts *contacts, QObject *parent)
    : QObject(parent)
{
    // The addresses are read once, here; the pointer is not kept.
    if (contacts) {
        if (const std::optional<QStringList> addresses = contacts->emailAddresses())
            _contacts = *addresses;
    }
}

bool EmailChipsState::isEmailAddress(const QString &text)
{
    // A plain shape check; the backend has the last word.
    return isValidEmail(text);
}

bool EmailChipsState::showsHint() const
{
    return _chips.isEmpty() && typedText().isEmpty();
}

QString EmailChipsState::typedText() const
{
    return clean(_text);
}

bool EmailChipsState::_take(const QString &address, QStringList &chips)
{
    // Every text goes to the backend, which decides; only the very same text is
    // one chip (addresses that differ in case may be different people's).
    if (!chips.contains(address))
        chips.append(address);
    return isEmailAddress(address);
}

QString EmailChipsState::hintFor(const QString &text)
{
    return trans(QStringLiteral(":email شبیه آدرس ایمیل نیست؛ پاسخ سرور را پس از اشتراک گذاری می بینید."),
                 {{QStringLiteral("email"), isolate(text)}});
}

bool EmailChipsState::addChip(const QString &text)
{
    const QString address = clean(text);
    QString hint;
    if (!address.isEmpty()) {
        QStringList chips = _chips;
        if (!_take(address, chips))
            hint = hintFor(address);
        _setChips(chips);
    }
    _setError(hint);
    _setText(sentinel);
    _updateSuggestions();
    return true;
}

void EmailChipsState::removeChip(int index)
{
    if (index < 0 || index >= _chips.size())
        return;
    QStringList chips = _chips;
    chips.removeAt(index);
    _setChips(chips);
}

void EmailChipsState::editChip(int index)
{
    if (index < 0 || index >= _chips.size())
        return;
    // Copied out before the chip goes. When the text is taken again it is appended at the end, not
    // at its old place.
    const QString text = _chips.at(index);
    removeChip(index);
    _setError({});
    _setText(sentinel + text);
    _updateSuggestions();
}

void EmailChipsState::clearChips()
{
    _setChips({});
}

void EmailChipsState::setText(const QString &text)
{
    if (text == _text)
        return;
    const qsizetype before = _text.size();
    // The field shows this text already; what follows tells it what to show instead.
    // Taking it without a signal must still tell the hint, which depends on it.
    const bool hinted = showsHint();
    const auto hintFollows = qScopeGuard([this, hinted] {
        if (showsHint() != hinted)
            Q_EMIT textChanged();
    });
    _text = text;
    _setError({});
    if (text.isEmpty()) {
        // The sentinel was deleted: a backspace after the last chip removes it.
        if (!_chips.isEmpty()) {
            QStringList chips = _chips;
            chips.removeLast();
            _setChips(chips);
        }
        _setText(_chips.isEmpty() ? QString() : sentinel);
        _updateSuggestions();
        return;
    }
    if (!text.contains(separators())) {
        _setText(text);
        _updateSuggestions();
        return;
    }
    // A separator ends every chip before it; what follows the last one is still
    // typed, unless the text came in several characters at once (a paste): a list
    // pasted whole is complete, so its last address is a chip as well.
    const bool pasted = text.size() - before > 1;
    QStringList parts = text.split(separators());
    QString rest = clean(parts.takeLast());
    if (pasted && !rest.isEmpty()) {
        parts.append(rest);
        rest.clear();
    }
    QStringList chips = _chips;
    QStringList unlike;
    for (const QString &part : std::as_const(parts)) {
        const QString address = clean(part);
        if (!address.isEmpty() && !_take(address, chips))
            unlike.append(address);
    }
    _setChips(chips);
    if (!unlike.isEmpty())
        _setError(hintFor(unlike.constFirst()));
    _setText(sentinel + rest);
    _updateSuggestions();
}

void EmailChipsState::_setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    Q_EMIT textChanged();
}

void EmailChipsState::_setError(const QString &error)
{
    if (error == _errorText)
        return;
    _errorText = error;
    Q_EMIT errorTextChanged();
}

void EmailChipsState::_setChips(QStringList chips)
{
    if (chips == _chips)
        return;
    _chips = std::move(chips);
    Q_EMIT chipsChanged();
    // The hint depends on the chips too.
    Q_EMIT textChanged();
}

void EmailChipsState::_updateSuggestions()
{
    QStringList out;
    const QString typed = typedText().toLower();
    if (!typed.isEmpty()) {
        // The typed text may match anywhere in an address, not just at its start.
        for (const QString &address : std::as_const(_contacts)) {
            if (address.toLower().contains(typed) && !_chips.contains(address, Qt::CaseInsensitive))
                out.append(address);
        }
    }
    if (out != _suggestions) {
        _suggestions = out;
        Q_EMIT suggestionsChanged();
    }
}
