#pragma once
// The addresses typed into the sharing screen, one chip each. The field always
// holds a zero-width space (the sentinel) after the last chip, so a backspace in
// the "empty" field deletes the sentinel and that change removes the last chip.
#include <QObject>
#include <QString>
#include <QStringList>

class Contacts;

class EmailChipsState : public QObject
{
    Q_OBJECT
    /// The chips' texts in entry order.
    Q_PROPERTY(QStringList chips READ chips NOTIFY chipsChanged)
    /// The field's text, sentinel included.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    /// Suggested addresses for what is typed.
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY suggestionsChanged)
    /// A hint (translated) when a chip does not look like an e-mail address; it is
    /// sent all the same and the backend's answer decides. Empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    /// Nothing typed and no chip: the field shows its hint.
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY textChanged)
public:
    static const QString sentinel;

    /// `contacts` gives the suggestions; may be null (none then).
    explicit EmailChipsState(Contacts *contacts = nullptr, QObject *parent = nullptr);

    [[nodiscard]] const QStringList &chips() const { return _chips; }
    [[nodiscard]] QString text() const { return _text; }
    [[nodiscard]] QStringList suggestions() const { return _suggestions; }
    [[nodiscard]] QString errorText() const { return _errorText; }
    [[nodiscard]] bool showsHint() const;
    /// The typed text without the sentinel and surrounding spaces.
    [[nodiscard]] QString typedText() const;

    /// Makes a chip of the text (sentinel and spaces dropped) unless it is empty or
    /// exactly a chip already; the field then holds the sentinel. Text that does
    /// not look like an address still makes a chip, with the hint. Always true.
    Q_INVOKABLE bool addChip(const QString &text);
    Q_INVOKABLE void removeChip(int index);
    /// Moves the chip's text back into the field for editing.
    Q_INVOKABLE void editChip(int index);
    Q_INVOKABLE void clearChips();
    /// Sets the field's text (as the user typed or pasted it): empty text removes
    /// the last chip; a comma, semicolon, space or line break ends each chip before
    /// it, and a pasted list (several characters at once) ends its last one too.
    Q_INVOKABLE void setText(const QString &text);
    /// The done key (Enter): the typed text becomes a chip.
    Q_INVOKABLE bool submit() { return addChip(_text); }

    [[nodiscard]] static bool isEmailAddress(const QString &text);

Q_SIGNALS:
    void chipsChanged();
    void textChanged();
    void suggestionsChanged();
    void errorTextChanged();

private:
    void _setText(const QString &text);
    void _setError(const QString &error);
    void _setChips(QStringList chips);
    /// Appends the text unless it is a chip already; false when it is no address.
    bool _take(const QString &address, QStringList &chips);
    static QString hintFor(const QString &text);
    void _updateSuggestions();

    QStringList _chips;
    QString _text;
    QStringList _contacts;
    QStringList _suggestions;
    QString _errorText;
};
