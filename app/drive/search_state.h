#pragma once
// The search screen's rules: the filters "query" and "type" of the active search
// page, whether the type suggestions show, and the suggestions themselves.
#include <QObject>
#include <QPointer>
#include <QVariantList>

class DriveState;

/// The file types offered as suggestions, in display order.
const QStringList &searchFileTypes();
/// Display name of a file type (translation key), empty for an unknown type.
QString fileTypeDisplayName(const QString &type);
/// The icon asset of a file type as the lists draw it.
QString fileTypeIconName(const QString &type);

class SearchState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(bool hasQuery READ hasQuery NOTIFY changed)
    Q_PROPERTY(bool hasType READ hasType NOTIFY changed)
    /// Neither filter is set and the page has no folder: the type suggestions show.
    Q_PROPERTY(bool suggestionsMode READ suggestionsMode NOTIFY changed)
    /// [{type, label (translated), icon, color}] in the order of the type table.
    Q_PROPERTY(QVariantList suggestions READ suggestions CONSTANT)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY changed)
    Q_PROPERTY(QString typeIcon READ typeIcon NOTIFY changed)
    /// The chosen type's tint; empty keeps the drawing's own colours.
    Q_PROPERTY(QString typeColor READ typeColor NOTIFY changed)
public:
    /// Without a drive state there is no search page: the suggestions show and nothing loads.
    explicit SearchState(DriveState *drive, QObject *parent = nullptr);

    /// Set-up: opens a search page unless one is active already (its filters stay).
    Q_INVOKABLE void open();
    /// The field was submitted: the text becomes the filter "query" (reloads).
    Q_INVOKABLE void submitQuery(const QString &text);
    /// The clear button: "query" becomes none (reloads).
    Q_INVOKABLE void clearQuery();
    /// A suggestion: "type" becomes the type (reloads).
    Q_INVOKABLE void chooseType(const QString &type);
    /// The chip's delete button: "type" becomes none without reloading.
    Q_INVOKABLE void removeType();

    [[nodiscard]] QString query() const { return filter("query"); }
    [[nodiscard]] QString type() const { return filter("type"); }
    [[nodiscard]] bool hasQuery() const { return !query().isEmpty(); }
    [[nodiscard]] bool hasType() const { return !type().isEmpty(); }
    [[nodiscard]] bool suggestionsMode() const;
    [[nodiscard]] QVariantList suggestions() const;
    [[nodiscard]] QString typeLabel() const;
    [[nodiscard]] QString typeColor() const;
    [[nodiscard]] QString typeIcon() const { return hasType() ? fileTypeIconName(type()) : QString(); }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QString filter(const char *key) const;
    void _onDriveChanged();
    QPointer<DriveState> _drive;
    bool _wasSuggestions = false;
};
