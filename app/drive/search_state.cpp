/*
 * Presents the drive's active search page to QML and passes filter edits back to it. No filter
 * value is kept here: the getters read the page's query parameters each time, and the edits go
 * through the drive. Its page, filter and listing signals all end in one slot, which drops rows
 * that no longer belong and then emits changed(), so the bindings read everything again.
 */
#include "drive/search_state.h"

#include "core/localization.h"
#include "drive/drive_state.h"
#include "drive/entry_presentation.h"

#include <QColor>

const QStringList &searchFileTypes()
{
    // Built on the first call and kept for the run, so the returned reference stays valid.
    static const QStringList types = entry_presentation::namedFileTypes();
    return types;
}

QString fileTypeDisplayName(const QString &type)
{
    return entry_presentation::fileTypeDisplayName(type);
}

QString fileTypeIconName(const QString &type)
{
    return entry_presentation::fileTypeImage(type).name;
}

/// The tint of a type's picture as "#AARRGGBB"; empty keeps the drawing's colours.
static QString fileTypeIconColor(const QString &type)
{
    // fromRgba keeps the alpha that QColor's plain QRgb constructor drops: 0x80FF0000 becomes
    // "#80ff0000".
    const auto image = entry_presentation::fileTypeImage(type);
    return image.color ? QColor::fromRgba(*image.color).name(QColor::HexArgb) : QString();
}

SearchState::SearchState(DriveState *drive, QObject *parent)
    : QObject(parent)
    , _drive(drive)
{
    // The drive may be absent from the start or destroyed later, when the QPointer turns null; the
    // methods using it therefore test it again.
    if (_drive) {
        connect(_drive, &DriveState::activePageChanged, this, &SearchState::_onDriveChanged);
        connect(_drive, &DriveState::filtersChanged, this, &SearchState::_onDriveChanged);
        connect(_drive, &DriveState::listingChanged, this, &SearchState::_onDriveChanged);
    }
}

void SearchState::open()
{
    if (!_drive)
        return;
    _drive->openPageOfKind(QStringLiteral("search"));
    _wasSuggestions = false;
    // Called directly as well, so bindings and leftover rows are brought up to date even if
    // opening raised no signal, as when a search page was already active.
    _onDriveChanged();
}

QString SearchState::filter(const char *key) const
{
    if (!_drive || !_drive->activePage())
        return {};
    const Json &q = _drive->activePage()->staticQueryParams;
    const auto it = q.find(key);
    // A missing key and a value that is not a string, such as null, both read as an unset filter.
    if (it == q.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

bool SearchState::suggestionsMode() const
{
    if (!_drive || !_drive->activePage())
        return true;
    return !hasQuery() && !hasType() && !_drive->activePage()->hasFolder();
}

QVariantList SearchState::suggestions() const
{
    QVariantList out;
    for (const QString &t : searchFileTypes())
        out.append(QVariantMap{{QStringLiteral("type"), t},
                               {QStringLiteral("label"), trans(fileTypeDisplayName(t))},
                               {QStringLiteral("icon"), fileTypeIconName(t)},
                               {QStringLiteral("color"), fileTypeIconColor(t)}});
    return out;
}

QString SearchState::typeColor() const
{
    return hasType() ? fileTypeIconColor(type()) : QString();
}

QString SearchState::typeLabel() const
{
    // The chip shows the type name itself, through the translation table.
    return hasType() ? trans(type()) : QString();
}

void SearchState::submitQuery(const QString &text)
{
    if (_drive)
        _drive->setSearchFilterValue(QStringLiteral("query"), text);
}

void SearchState::clearQuery()
{
    if (_drive)
        _drive->setSearchFilterValue(QStringLiteral("query"), QVariant());
}

void SearchState::chooseType(const QString &type)
{
    // A type outside the suggestion list is ignored, so QML cannot set an arbitrary filter value.
    if (_drive && searchFileTypes().contains(type))
        _drive->setSearchFilterValue(QStringLiteral("type"), type);
}

void SearchState::removeType()
{
    // The last argument holds back the reload. If no query or folder remains either, the page is
    // back in suggestions mode, and the slot below clears the old rows once the drive signals the
    // change.
    if (_drive)
        _drive->setSearchFilterValue(QStringLiteral("type"), QVariant(), false);
}

void SearchState::_onDriveChanged()
{
    // Worked out before the clearing, from the filters and folder alone, so the row count has no
    // say in it. Should clearing raise listingChanged and re-enter this slot, the entryCount()
    // test ends the recursion.
    const bool suggestions = suggestionsMode();
    // The suggestions never sit above a listing of an earlier search. Only a
    // search page's listing is its own: once another page is shown (the screen
    // is being left, or was left while this object lingers) that listing stays.
    if (suggestions && _drive && _drive->activePage() && _drive->activePage()->isSearch()
        && _drive->entryCount() > 0)
        _drive->clearEntries();
    _wasSuggestions = suggestions;
    Q_EMIT changed();
}
