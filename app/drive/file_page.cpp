#include "drive/file_page.h"

#include "drive/offlined_entries.h"

using A = DriveContextAction;

const QList<DriveContextAction> FilePage::defaultContextActions = {
    A::preview, A::manageUsers, A::shareableLink, A::toggleStarred, A::toggleOfflined,
    A::rename,  A::move,        A::download,      A::delete_,
};

const QStringList FilePage::sortColumns = {QStringLiteral("name"), QStringLiteral("updatedAt"),
                                           QStringLiteral("fileSize"), QStringLiteral("type")};

static const QString folderImage = QStringLiteral("folder-file-custom.svg");
static const QString folderTitle = QStringLiteral("فولدر خالی است");
static const QString folderSubtitle = QStringLiteral("روی + کلیک کنید تا فایل اضافه کنید");

// Builds a one-key parameter object. The value is the text "true" rather than a boolean, because
// the fixed parameters hold text or null.
static Json flag(const char *key)
{
    Json j = Json::object();
    j[key] = "true";
    return j;
}

FilePage::FilePage(Texts texts, Json params, FileEntryPtr folder, QList<DriveContextAction> contextActions)
    : staticQueryParams(std::move(params))
    , _name(std::move(texts.name))
    , _hash(std::move(texts.hash))
    , _noResultsImage(std::move(texts.noResultsImage))
    , _noResultsTitle(std::move(texts.noResultsTitle))
    , _noResultsSubtitle(std::move(texts.noResultsSubtitle))
    , _folder(std::move(folder))
    , _contextActions(std::move(contextActions))
{
    // The key assignment below and the merge in getQueryParams work on an object, so an argument
    // of another kind is replaced by an empty one.
    if (!staticQueryParams.is_object())
        staticQueryParams = Json::object();
    // Reads the member, since the parameter was moved from above. An entry with id 7 gives "7",
    // replacing a folderId passed in the parameters.
    if (_folder)
        staticQueryParams["folderId"] = QString::number(_folder->id).toStdString();
}

QString FilePage::noResultsImageUrl() const
{
    return QStringLiteral("qrc:/assets/icons/") + _noResultsImage;
}

Json FilePage::getQueryParams(int n) const
{
    Json q = Json::object();
    q["orderBy"] = _sortColumn.toStdString();
    q["page"] = std::to_string(n);
    q["orderDir"] = _sortDirection.toStdString();
    q["perPage"] = std::to_string(perPage);
    // A static key named like one above replaces its value in place.
    for (auto it = staticQueryParams.begin(); it != staticQueryParams.end(); ++it)
        q[it.key()] = it.value();
    return q;
}

void FilePage::setSortOrder(const QString &column, const QString &direction)
{
    if (!_sortable || !sortColumns.contains(column)
        || (direction != QLatin1String("asc") && direction != QLatin1String("desc")))
        return;
    _sortColumn = column;
    _sortDirection = direction;
}

bool FilePage::sameListingAs(const FilePage &other) const
{
    return _hash == other._hash && _sortColumn == other._sortColumn && _sortDirection == other._sortDirection;
}

RootFolderPage::RootFolderPage(Order order)
    : FilePage({QStringLiteral("root"), QStringLiteral("فایل ها"), folderImage, folderTitle, folderSubtitle})
{
    _acceptsUploads = true;
    _startsFromSavedRows = true;
    _sortable = order == Order::chosen;
}

FolderPage::FolderPage(FileEntryPtr folder)
    : FilePage({folder->hash, folder->name, folderImage, folderTitle, folderSubtitle}, Json::object(), folder)
{
    _acceptsUploads = true;
}

RecentPage::RecentPage()
    : FilePage({QStringLiteral("recent"), QStringLiteral("اخیرا"), QStringLiteral("recent-custom.svg"),
                QStringLiteral("هیچ فایل اخیری یافت نشد"), QStringLiteral("شما تا کنون هیچ فایلی آپلود نکردید.")},
               flag("recentOnly"))
{
}

SharesPage::SharesPage()
    : FilePage({QStringLiteral("shares"), QStringLiteral("اشتراک گذاری ها"), QStringLiteral("share-custom.svg"),
                QStringLiteral("با من به اشتراک بگذار"),
                QStringLiteral("فایل ها و پوشه هایی که دیگران با شما به اشتراک گذاشته اند")},
               flag("sharedOnly"), {},
               {A::preview, A::manageUsers, A::shareableLink, A::rename, A::copyToOwnDrive, A::download, A::unshare})
{
    _isShares = true;
}

StarredPage::StarredPage()
    : FilePage({QStringLiteral("starred"), QStringLiteral("ستاره شده"), QStringLiteral("add-star-custom.svg"),
                QStringLiteral("هیچ فایل ستاره داری یافت نشد."),
                QStringLiteral("به فایل های مورد علاقه ستاره اضافه کنید تا به راحتی آن ها را پیدا کنید")},
               flag("starredOnly"))
{
}

TrashPage::TrashPage()
    : FilePage({QStringLiteral("trash"), QStringLiteral("زباله دان"), QStringLiteral("trash-custom.svg"),
                QStringLiteral("زباله دان خالی است"), QStringLiteral("هیچ فایل و یا پوشه ایی در زباله دان نیست")},
               flag("deletedOnly"), {}, {A::restore, A::deleteForever})
{
    _isTrash = true;
}

OfflinedPage::OfflinedPage(OfflinedEntries *offlinedEntries)
    : FilePage({QStringLiteral("offlined"), QStringLiteral("آفلاین"), QStringLiteral("add-star-custom.svg"),
                QStringLiteral("شما هیچ فایل و فولدر آفلاینی نداره"),
                QStringLiteral("فایل یا فولدر را آفلاین کنید تا بدون اینترنت آن ها را مشاهده کنید.")})
    , _offlinedEntries(offlinedEntries)
{
    // The store's order, one slice of ids per page: another order would only
    // reorder within each slice.
    _sortable = false;
}

// Pages start at 1. With 60 ids and 25 per page, page 3 takes indexes 50 to 59, while page 4
// starts past the end and gets the skip flag instead of an empty id list.
Json OfflinedPage::getQueryParams(int n) const
{
    Json q = FilePage::getQueryParams(n);
    // Taken from the merged query because a fixed parameter may replace the default; it must be
    // numeric text, or the conversion throws.
    const int p = std::stoi(q.value("perPage", std::string("25")));
    const QList<qint64> ids = _offlinedEntries ? _offlinedEntries->offlinedEntryIds() : QList<qint64>();
    const qsizetype start = qsizetype(p) * (n - 1);
    const qsizetype end = std::min<qsizetype>(ids.size(), qsizetype(p) * n);
    QStringList slice;
    for (qsizetype i = std::max<qsizetype>(0, start); i < end; ++i)
        slice.append(QString::number(ids.at(i)));
    if (!slice.isEmpty())
        q["entryIds"] = slice.join(QLatin1Char(',')).toStdString();
    else
        q["skipLoadFromBackend"] = "true";
    return q;
}

Pagination OfflinedPage::paginationOf(int n) const
{
    const qint64 total = _offlinedEntries ? _offlinedEntries->offlinedEntryIds().size() : 0;
    Pagination p;
    // Calls the base version by name to get the page size without building the id slice.
    p.perPage = std::stoi(FilePage::getQueryParams(n).value("perPage", std::string("25")));
    p.currentPage = n;
    p.total = total;
    // Rounds up: 60 ids at 25 per page give 84 / 25 = 3 pages, and an empty list still counts as
    // one. Page 3 then runs from 51 to 60; a page past the end reports 0 for both.
    p.lastPage = std::max<qint64>(1, (total + p.perPage - 1) / p.perPage);
    const qint64 first = p.perPage * (n - 1);
    p.from = first < total ? first + 1 : 0;
    p.to = first < total ? std::min(total, p.perPage * n) : 0;
    return p;
}

SearchPage::SearchPage()
    : FilePage({QStringLiteral("search"), QStringLiteral("نتایج جستجو"), QStringLiteral("search-custom.svg"),
                QStringLiteral("هیچ آیتم مرتبطی یافت نشد."), QStringLiteral("با یک کلمه دیگری جستجو نمایید.")})
{
    _isSearch = true;
}
