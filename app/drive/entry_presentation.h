#pragma once
// How one entry is drawn in the file lists: its thumbnail address, its file-type
// picture, its subtitle (Jalali creation date and size) and its badges. Pure
// functions, so the list delegates only bind to their results.
#include "entries/file_entry.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class FileEntriesApi;

namespace entry_presentation {

/// The file-type picture: an asset under "assets/icons/" (without ".svg") and the
/// tint, or none to keep the drawing's own colours.
struct FileTypeImage
{
    QString name;
    std::optional<QRgb> color;
    bool operator==(const FileTypeImage &) const = default;
};

/// The picture for a type and an optional extension. The extension wins when it
/// is listed; both are compared exactly (case-sensitive).
FileTypeImage fileTypeImage(const QString &type, const std::optional<QString> &extension = std::nullopt);
/// The display name of a file type ("عکس و تصویر" for "image"); empty for an
/// unnamed type.
QString fileTypeDisplayName(const QString &type);
/// The ten named types, in table order (the search screen's type suggestions).
QStringList namedFileTypes();

/// The preview address with "thumbnail=true" added whenever the entry's
/// thumbnail flag is present (true or false). None when there is no address.
std::optional<QString> imageThumbnailAddress(const std::optional<QString> &previewAddress,
                                             const std::optional<bool> &thumbnail);
std::optional<QString> imageThumbnailAddress(const FileEntry &entry, const FileEntriesApi &api);
/// SVG images are drawn from the network as vectors, never from a local copy.
bool isSvg(const FileEntry &entry);

/// Latin digits written as Persian digits.
QString toPersianDigits(const QString &text);
/// year/month/day in the Solar Hijri calendar, month and day padded to two
/// digits, in Persian digits. `date` is the calendar day of the timestamp as it
/// was received.
QString jalaliDate(const QDate &date);
/// The calendar day of a timestamp in its own offset (a UTC time gives its UTC day).
QDate receivedDay(const QDateTime &timestamp);
/// The subtitle text: the Jalali creation date, " · " and the size (none as 0).
QString subtitle(const FileEntry &entry);

/// What a tap (or Enter) on a row or tile does, first matching rule.
enum class TapAction { none, openInPicker, toggle, preview, restoreFolderInTrash, openFolder };
TapAction tapAction(bool pickerMode, bool selectionMode, bool isFolder, bool trashPage);
QString tapActionName(TapAction action);

/// What a click with these modifiers does on a row or tile: extend the selection
/// from the last row clicked (Shift, when there is one), toggle the entry (Ctrl),
/// or the tap rules above. In picker mode every click taps.
enum class ClickAction { tap, toggle, range };
ClickAction clickAction(Qt::KeyboardModifiers modifiers, bool pickerMode, bool hasAnchor);
/// What a key does on the focused row or tile: Return and Enter open it, Space
/// toggles it, Delete deletes, F2 renames, the Menu key and Shift+F10 open its
/// actions, Ctrl+A selects all. In picker mode only opening is offered. Home and
/// End (with Ctrl too), Page Up and Page Down move the keyboard, in picker mode too.
enum class KeyAction { none, open, toggle, remove, rename, contextSheet, selectAll, first, last, pageUp, pageDown };
KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool pickerMode);
QString keyActionName(KeyAction action);
/// The row a move key takes the keyboard to from `current` (-1: none) in a
/// listing of `count` rows of which `perScreen` fit the view; -1 for another key
/// or an empty listing.
int moveTarget(KeyAction action, int current, int count, int perScreen);

/// What the listing's body shows, first matching rule: a spinner while the first
/// page loads, the large error when it failed, the empty state, or the entries.
enum class ListingBody { spinner, error, noResults, entries };
ListingBody listingBody(bool hasCurrentPage, bool isLoading, bool hasError, qint64 total, int entryCount);
/// Below the entries: a spinner while a further page loads, the small error
/// after a failure that is not a lost connection, else nothing.
enum class ListingFooter { none, spinner, error };
ListingFooter listingFooter(bool hasCurrentPage, bool isLoading, bool hasError, bool noInternet);

/// When a saved listing was saved, as its bar says it: "امروز ساعت ۱۴:۰۵",
/// "دیروز ساعت ۰۹:۳۰", else the Jalali date and the time; in Persian digits,
/// in the local time of `now`.
QString savedAtText(const QDateTime &saved, const QDateTime &now);

/// Where an entry is, as search results say it under the row: its parent folder's
/// name (as shown), "فایل ها" for an entry at the top of the user's own drive,
/// "اشتراک گذاری" for one at the top of another's; empty while the parent is not
/// known. `userId` is the signed-in user's.
QString locationText(const FileEntry &entry, const FileEntry *parent, std::optional<qint64> userId);

/// Type to find: the row that letters typed in a listing move the keyboard to.
/// `typed` is what was typed since the last pause. One letter, or the same
/// letter again and again, goes to the next name after `current` that starts
/// with it (round to the top); a longer run of letters stays on `current` while
/// its name still starts with them. Case and the Arabic forms of yeh and kaf do
/// not matter. -1 when no name starts with them.
int typeToFindRow(const QStringList &names, const QString &typed, int current);
/// Where type to find starts looking for `typed` from the row `current`.
int typeToFindStart(const QString &typed, int current);
/// Type to find over rows some of which wait for their page (`waiting`, by row):
/// the first row from `start` on (round to the top, `limit` rows at most) whose
/// name starts with `typed`; -1 when none, `typeToFindWaits` when a waiting row
/// comes before any match.
inline constexpr int typeToFindWaits = -2;
int typeToFindRowPast(const QStringList &names, const QList<bool> &waiting, const QString &typed, int start,
                      int limit);

/// Shared with someone: more than one person has access.
bool isShared(const FileEntry &entry);

/// The deletion confirmation's texts: confirm button, message, title.
struct DeletionConfirmation
{
    QString confirm;
    QString message;
    QString title;
};
/// Names the entry (one, `name` shown as given: the caller isolates it) or the
/// count; a deletion for good says that it cannot be undone, one to the trash
/// says where the entries go.
DeletionConfirmation deletionConfirmation(const QStringList &names, bool permanent);

} // namespace entry_presentation
