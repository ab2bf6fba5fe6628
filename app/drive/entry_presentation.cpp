/*
 * Turns an entry's data and the listing's state into the pictures, texts and actions that the file
 * lists show. Two constant tables drive the type pictures: the type picks a row, and a listed
 * extension then replaces the result. The action and listing functions are ordered chains of tests
 * in which the first match wins, so moving a test changes the outcome. Type to find folds the
 * typed letters and the names in the same way before comparing, and its start row and its search
 * share one test for a repeated letter. Nothing is remembered between calls.
 */
#include "drive/entry_presentation.h"

#include "core/localization.h"
#include "core/text_helpers.h"
#include "entries/file_entries_api.h"

#include <QCalendar>
#include <algorithm>
#include <QTimeZone>
#include <QHash>

namespace entry_presentation {

namespace {

struct TypeRow
{
    const char *type;
    const char *displayName;
    std::optional<QRgb> color;
};

// Table order is the order of the search screen's type suggestions.
const QList<TypeRow> &typeTable()
{
    // Built once and never changed, so typeRow can hand out pointers into it. The type is plain
    // ASCII and read as Latin-1, while the display name holds UTF-8 text and has to be decoded as
    // such.
    static const QList<TypeRow> rows{
        {"folder", "فولدر ها", 0xFF7652D0},
        {"pdf", "PDFs", std::nullopt},
        {"image", "عکس و تصویر", 0xFFF44336},
        {"word", "ورد", 0xFF2B72D6},
        {"text", "Text", 0xFF2196F3},
        {"spreadsheet", "اکسل", 0xFF2FA36B},
        {"powerPoint", "پاورپوینت", 0xFFF57F17},
        {"audio", "صدا", 0xFFFF9800},
        {"video", "ویدیو", 0xFFF44336},
        {"archive", "فایل های Zip و آرشیو", 0xFFFBC02D},
    };
    return rows;
}

constexpr QRgb defaultTypeColor = 0xFF757575;

const QHash<QString, FileTypeImage> &extensionTable()
{
    static const QHash<QString, FileTypeImage> table{
        {QStringLiteral("pdf"), {QStringLiteral("file_pdf"), std::nullopt}},
        {QStringLiteral("zip"), {QStringLiteral("file_zip"), std::nullopt}},
        {QStringLiteral("rar"), {QStringLiteral("file_rar"), std::nullopt}},
        {QStringLiteral("xlsx"), {QStringLiteral("file_excel"), std::nullopt}},
        {QStringLiteral("docx"), {QStringLiteral("file_word"), std::nullopt}},
        {QStringLiteral("pptx"), {QStringLiteral("file_ppt"), std::nullopt}},
        {QStringLiteral("ppt"), {QStringLiteral("file_ppt"), std::nullopt}},
        {QStringLiteral("txt"), {QStringLiteral("file_text"), std::nullopt}},
        {QStringLiteral("mp3"), {QStringLiteral("file_mp3"), std::nullopt}},
        {QStringLiteral("mp4"), {QStringLiteral("file_mp4"), std::nullopt}},
        {QStringLiteral("jpg"), {QStringLiteral("file_jpg"), std::nullopt}},
        {QStringLiteral("png"), {QStringLiteral("file_png"), std::nullopt}},
        {QStringLiteral("apk"), {QStringLiteral("file_apk"), 0xFF2FA36B}},
        {QStringLiteral("iso"), {QStringLiteral("file_iso"), 0xFF795548}},
        {QStringLiteral("psd"), {QStringLiteral("file_psd"), std::nullopt}},
        {QStringLiteral("eps"), {QStringLiteral("file_eps"), std::nullopt}},
    };
    return table;
}

// Compares exactly, so "powerpoint" does not find "powerPoint". Gives null for an unnamed type,
// which callers must test before reading the row.
const TypeRow *typeRow(const QString &type)
{
    for (const TypeRow &r : typeTable()) {
        if (type == QLatin1String(r.type))
            return &r;
    }
    return nullptr;
}

/// "powerPoint" -> "power-point".
QString dashed(const QString &camel)
{
    QString out;
    for (const QChar c : camel) {
        // A capital at the very start gets no dash, so "Word" would give "word" and not "-word".
        if (c.isUpper()) {
            if (!out.isEmpty())
                out += QLatin1Char('-');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

FileTypeImage fileTypeImage(const QString &type, const std::optional<QString> &extension)
{
    const TypeRow *row = typeRow(type);
    // "powerPoint" gives "power-point-file-custom" with its row's tint; an unnamed type gives
    // "default-file-custom" with the default tint. "folder" then changes only its name and keeps
    // the tint, while "pdf" is replaced whole and ends without one.
    const QString t = row ? QString::fromLatin1(row->type) : QStringLiteral("default");
    FileTypeImage image{dashed(t) + QStringLiteral("-file-custom"), row ? row->color : defaultTypeColor};
    if (image.name == QLatin1String("folder-file-custom")) {
        image.name = QStringLiteral("file_folder");
    } else if (image.name == QLatin1String("pdf-file-custom")) {
        image = {QStringLiteral("file_pdf"), std::nullopt};
    }
    if (extension) {
        // A hit replaces name and tint together, whatever the type was. "PDF" in capitals is not
        // found and leaves the type's picture in place.
        const auto it = extensionTable().constFind(*extension);
        if (it != extensionTable().constEnd())
            image = *it;
    }
    return image;
}

QString fileTypeDisplayName(const QString &type)
{
    const TypeRow *row = typeRow(type);
    return row ? QString::fromUtf8(row->displayName) : QString();
}

QStringList namedFileTypes()
{
    QStringList out;
    for (const TypeRow &r : typeTable())
        out.append(QString::fromLatin1(r.type));
    return out;
}

std::optional<QString> imageThumbnailAddress(const std::optional<QString> &previewAddress,
                                             const std::optional<bool> &thumbnail)
{
    if (!previewAddress)
        return std::nullopt;
    // "a/b" becomes "a/b?thumbnail=true" and "a/b?x=1" becomes "a/b?x=1&thumbnail=true"; without a
    // flag the address is returned as it came.
    QString address = *previewAddress;
    // Present at all, even false, asks the backend for the reduced image.
    if (thumbnail.has_value())
        address += (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
            + QStringLiteral("thumbnail=true");
    return address;
}

std::optional<QString> imageThumbnailAddress(const FileEntry &entry, const FileEntriesApi &api)
{
    return imageThumbnailAddress(api.previewUrl(entry), entry.thumbnail);
}

bool isSvg(const FileEntry &entry)
{
    return entry.mime && entry.mime->contains(QLatin1String("svg"));
}

QString toPersianDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // The Persian digits are consecutive from U+06F0, so '5' becomes U+06F5. Other characters,
        // Arabic-Indic digits included, pass through.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - u'0'));
    }
    return out;
}

/// A name as type to find compares it.
static QString foldedForFinding(const QString &text)
{
    // Both sides of a comparison must go through here; folding only the typed text would miss
    // names that hold the Arabic letters.
    QString out = text.toCaseFolded();
    // Persian keyboards type these; names may hold the Arabic letters (and back).
    out.replace(QChar(0x064A), QChar(0x06CC)); // yeh
    out.replace(QChar(0x0649), QChar(0x06CC)); // alef maksura
    out.replace(QChar(0x0643), QChar(0x06A9)); // kaf
    return out;
}

/// What a run of typed letters looks for: one letter, or the same letter again
/// and again, walks through the names that start with it.
static bool isOneLetterRun(const QString &wanted)
{
    // Empty text passes too, since there is no letter to fail the test and front() is never
    // called. typeToFindRowPast turns empty text away before it asks.
    return std::all_of(wanted.begin(), wanted.end(), [&](QChar c) { return c == wanted.front(); });
}

int typeToFindStart(const QString &typed, int current)
{
    if (current < 0)
        return 0;
    // From row 3, "a" or "aa" starts at row 4, so the same key moves on to the next match. "ab"
    // starts at row 3 again, so a row that still matches keeps the keyboard. The result may be one
    // past the last row; the search wraps it.
    return isOneLetterRun(foldedForFinding(typed)) ? current + 1 : current;
}

int typeToFindRowPast(const QStringList &names, const QList<bool> &waiting, const QString &typed, int start,
                      int limit)
{
    const QString wanted = foldedForFinding(typed);
    if (wanted.isEmpty() || names.isEmpty())
        return -1;
    // "aaa" looks for names starting with "a", not with "aaa", or repeating a letter could not
    // walk through the names.
    const QString prefix = isOneLetterRun(wanted) ? wanted.left(1) : wanted;
    const int n = int(names.size());
    start = std::max(0, start);
    for (int k = 0; k < std::min(n, limit); ++k) {
        // With 5 rows and a start of 5, the rows visited are 0, 1, 2, 3, 4: the row that was
        // current comes last and is found again when it is the only match.
        const int row = (start + k) % n;
        // Tested before the name, because a waiting row might be the true first match and must not
        // be skipped for a later one. Rows beyond the end of the waiting list count as loaded.
        if (row < waiting.size() && waiting.at(row))
            return typeToFindWaits;
        if (foldedForFinding(names.at(row)).startsWith(prefix))
            return row;
    }
    return -1;
}

int typeToFindRow(const QStringList &names, const QString &typed, int current)
{
    const int n = int(names.size());
    // With no waiting rows given, the answer is a row or -1, never typeToFindWaits; the limit of n
    // allows exactly one round.
    return typeToFindRowPast(names, {}, typed, typeToFindStart(typed, current), n);
}

QString locationText(const FileEntry &entry, const FileEntry *parent, std::optional<qint64> userId)
{
    if (entry.parentId) {
        // The id is compared as well, so a record of some other folder yields empty text rather
        // than a wrong location.
        if (!parent || parent->id != *entry.parentId)
            return {};
        return displayName(trans(parent->name));
    }
    for (const FileEntryUser &u : entry.users) {
        // Needs both ids: when the owner's or the signed-in user's id is unknown, the entry is
        // described as the user's own.
        if (u.ownsEntry.value_or(false) && u.id && userId && *u.id != *userId)
            return trans(QStringLiteral("اشتراک گذاری"));
    }
    return trans(QStringLiteral("فایل ها"));
}

QString savedAtText(const QDateTime &saved, const QDateTime &now)
{
    if (!saved.isValid())
        return {};
    // Both times must be in one zone before their dates are compared, or an entry saved near
    // midnight could land on the wrong day.
    const QDateTime local = saved.toTimeZone(now.timeZone());
    const QString time = entry_presentation::toPersianDigits(local.time().toString(QStringLiteral("HH:mm")));
    // Counts calendar days, not spans of 24 hours: saved at 23:50 and read at 00:10 gives 1,
    // yesterday. A date after today gives a negative number and is written out as a date.
    const qint64 daysAgo = local.date().daysTo(now.date());
    QString day;
    if (daysAgo == 0)
        day = trans(QStringLiteral("امروز"));
    else if (daysAgo == 1)
        day = trans(QStringLiteral("دیروز"));
    else
        day = jalaliDate(local.date());
    return trans(QStringLiteral(":day ساعت :time"), {{QStringLiteral("day"), day}, {QStringLiteral("time"), time}});
}

QString jalaliDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    const QCalendar jalali(QCalendar::System::Jalali);
    const QCalendar::YearMonthDay p = jalali.partsFromDate(date);
    // 21 March 2023 gives "1402/01/01", whose digits are converted last, once the padding is in
    // place.
    const QString text = QStringLiteral("%1/%2/%3")
                             .arg(p.year)
                             .arg(p.month, 2, 10, QLatin1Char('0'))
                             .arg(p.day, 2, 10, QLatin1Char('0'));
    return entry_presentation::toPersianDigits(text);
}

QDate receivedDay(const QDateTime &timestamp)
{
    // The time zone the timestamp carries, never the computer's: a UTC time
    // shows its UTC day everywhere.
    return timestamp.date();
}

QString subtitle(const FileEntry &entry)
{
    // An entry with an invalid creation time has an empty date here, and the text then begins with
    // the separator.
    return jalaliDate(receivedDay(entry.createdAt)) + QStringLiteral(" \u00B7 ") + sizeText(entry.fileSize.value_or(0));
}

TapAction tapAction(bool pickerMode, bool selectionMode, bool isFolder, bool trashPage)
{
    // Picker mode comes before selection mode, so a tap there never toggles, and a file does
    // nothing.
    if (pickerMode)
        return isFolder ? TapAction::openInPicker : TapAction::none;
    if (selectionMode)
        return TapAction::toggle;
    if (!isFolder)
        return TapAction::preview;
    return trashPage ? TapAction::restoreFolderInTrash : TapAction::openFolder;
}

QString tapActionName(TapAction action)
{
    switch (action) {
    case TapAction::openInPicker: return QStringLiteral("openInPicker");
    case TapAction::toggle: return QStringLiteral("toggle");
    case TapAction::preview: return QStringLiteral("preview");
    case TapAction::restoreFolderInTrash: return QStringLiteral("restoreFolderInTrash");
    case TapAction::openFolder: return QStringLiteral("openFolder");
    case TapAction::none: break;
    }
    return QStringLiteral("none");
}

ClickAction clickAction(Qt::KeyboardModifiers modifiers, bool pickerMode, bool hasAnchor)
{
    if (pickerMode)
        return ClickAction::tap;
    // Shift with Ctrl extends the range when there is an anchor. Without one, Shift is ignored and
    // Ctrl alone decides between toggle and tap.
    if ((modifiers & Qt::ShiftModifier) && hasAnchor)
        return ClickAction::range;
    if (modifiers & Qt::ControlModifier)
        return ClickAction::toggle;
    return ClickAction::tap;
}

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool pickerMode)
{
    // Moving needs no entry: the same in picker mode, and with Ctrl (Ctrl+End).
    switch (key) {
    case Qt::Key_Home: return KeyAction::first;
    case Qt::Key_End: return KeyAction::last;
    case Qt::Key_PageUp: return KeyAction::pageUp;
    case Qt::Key_PageDown: return KeyAction::pageDown;
    default: break;
    }
    const bool open = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Leaves before the switch below, so deleting, renaming and selecting cannot be reached from a
    // picker.
    if (pickerMode)
        return open ? KeyAction::open : KeyAction::none;
    if (open)
        return KeyAction::open;
    switch (key) {
    case Qt::Key_Space:
        return KeyAction::toggle;
    case Qt::Key_Delete:
        return KeyAction::remove;
    case Qt::Key_F2:
        return KeyAction::rename;
    case Qt::Key_Menu:
        return KeyAction::contextSheet;
    case Qt::Key_F10:
        return (modifiers & Qt::ShiftModifier) ? KeyAction::contextSheet : KeyAction::none;
    case Qt::Key_A:
        return (modifiers & Qt::ControlModifier) ? KeyAction::selectAll : KeyAction::none;
    default:
        return KeyAction::none;
    }
}

QString keyActionName(KeyAction action)
{
    switch (action) {
    case KeyAction::open: return QStringLiteral("open");
    case KeyAction::toggle: return QStringLiteral("toggle");
    // The name differs from the enumerator: callers that compare names must look for "delete". No
    // action gives an empty string here, whereas tapActionName gives "none".
    case KeyAction::remove: return QStringLiteral("delete");
    case KeyAction::rename: return QStringLiteral("rename");
    case KeyAction::contextSheet: return QStringLiteral("contextSheet");
    case KeyAction::selectAll: return QStringLiteral("selectAll");
    case KeyAction::first: return QStringLiteral("first");
    case KeyAction::last: return QStringLiteral("last");
    case KeyAction::pageUp: return QStringLiteral("pageUp");
    case KeyAction::pageDown: return QStringLiteral("pageDown");
    case KeyAction::none: break;
    }
    return {};
}

int moveTarget(KeyAction action, int current, int count, int perScreen)
{
    // Must come before the clamp, whose upper bound would otherwise fall below its lower one.
    if (count <= 0)
        return -1;
    const int from = std::clamp(current, 0, count - 1);
    const int step = std::max(1, perScreen);
    switch (action) {
    case KeyAction::first: return 0;
    case KeyAction::last: return count - 1;
    // From no row, Page Down starts at the first screen's end, as from row 0.
    case KeyAction::pageUp: return std::max(0, from - step);
    // With 20 rows and 8 per screen, row 15 goes to 19, and -1 counts as row 0 and goes to 8. A
    // screen that reports no rows still moves by one.
    case KeyAction::pageDown: return std::min(count - 1, from + step);
    default: return -1;
    }
}

ListingBody listingBody(bool hasCurrentPage, bool isLoading, bool hasError, qint64 total, int entryCount)
{
    // Loading is tested before the error, so a retry after a failed first page shows the spinner
    // even if the error is still set.
    if (!hasCurrentPage && isLoading)
        return ListingBody::spinner;
    if (!hasCurrentPage && hasError)
        return ListingBody::error;
    // Both must be zero: entries at hand are shown even if the total says 0.
    if (total == 0 && entryCount == 0)
        return ListingBody::noResults;
    return ListingBody::entries;
}

ListingFooter listingFooter(bool hasCurrentPage, bool isLoading, bool hasError, bool noInternet)
{
    if (isLoading && hasCurrentPage)
        return ListingFooter::spinner;
    if (!hasError || noInternet)
        return ListingFooter::none;
    return ListingFooter::error;
}

bool isShared(const FileEntry &entry)
{
    // The owner is in the list too, so a single user means that nobody else has access.
    return entry.users.size() > 1;
}

DeletionConfirmation deletionConfirmation(const QStringList &names, bool permanent)
{
    const bool one = names.size() == 1;
    // An empty list takes the plural text with a count of 0, and constFirst() is not reached.
    const Replacements what{{QStringLiteral("name"), one ? names.constFirst() : QString()},
                            {QStringLiteral("count"), QString::number(names.size())}};
    DeletionConfirmation d;
    if (permanent) {
        d.confirm = d.title = trans(QStringLiteral("حذف برای همیشه"));
        d.message = one ? trans(QStringLiteral("«:name» برای همیشه پاک می شود. این کار قابل بازگشت نیست."), what)
                        : trans(QStringLiteral(":count مورد برای همیشه پاک می شوند. این کار قابل بازگشت نیست."), what);
    } else {
        d.confirm = d.title = trans(QStringLiteral("حذف"));
        d.message = one ? trans(QStringLiteral("آیا مطمئن هستید که میخواهید «:name» را پاک کنید؟ به سطل زباله می رود و از آنجا بازگردانی می شود."), what)
                        : trans(QStringLiteral("آیا مطمئن هستید که میخواهید :count مورد را پاک کنید؟ به سطل زباله می روند و از آنجا بازگردانی می شوند."), what);
    }
    return d;
}

} // namespace entry_presentation
