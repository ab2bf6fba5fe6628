#pragma once
#include "core/app_http_client.h"
// What a listing is: its title, identity, the fixed query that selects it on the
// backend, its empty-state texts and image, and the actions its entries offer.
#include "core/json.h"
#include "drive/drive_context_action.h"
#include "entries/file_entry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "drive/offlined_entries.h"

class FilePage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString hash READ hash CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    /// File name under "assets/icons/".
    Q_PROPERTY(QString noResultsImage READ noResultsImage CONSTANT)
    Q_PROPERTY(QString noResultsImageUrl READ noResultsImageUrl CONSTANT)
    Q_PROPERTY(QString noResultsTitle READ noResultsTitle CONSTANT)
    Q_PROPERTY(QString noResultsSubtitle READ noResultsSubtitle CONSTANT)
    Q_PROPERTY(QStringList contextActionNames READ contextActionNames CONSTANT)
    Q_PROPERTY(bool hasFolder READ hasFolder CONSTANT)
    Q_PROPERTY(qint64 folderId READ folderId CONSTANT)
    /// Uploads go into the folder shown and finished ones join the listing
    /// (the root and folder listings); files may be dropped on it.
    Q_PROPERTY(bool acceptsUploads READ acceptsUploads CONSTANT)
    /// The trash: a folder tapped offers to be restored; the trash can be emptied.
    Q_PROPERTY(bool isTrash READ isTrash CONSTANT)
    /// Search results: the search screen's filters live in its query.
    Q_PROPERTY(bool isSearch READ isSearch CONSTANT)
    /// The entries shared with the user: an entry unshared leaves the listing.
    Q_PROPERTY(bool isShares READ isShares CONSTANT)
    /// The listing follows the order the user chose (the home listing and the
    /// offline page keep their own).
    Q_PROPERTY(bool sortable READ sortable CONSTANT)
public:
    static constexpr const char *defaultSortColumn = "updatedAt";
    static constexpr const char *defaultSortDirection = "desc";
    static constexpr int perPage = 25;
    static const QList<DriveContextAction> defaultContextActions;
    /// The columns a listing may be ordered by, as the backend names them.
    static const QStringList sortColumns;

    [[nodiscard]] virtual QString kind() const = 0;
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &hash() const { return _hash; }
    [[nodiscard]] const QString &noResultsImage() const { return _noResultsImage; }
    [[nodiscard]] QString noResultsImageUrl() const;
    [[nodiscard]] const QString &noResultsTitle() const { return _noResultsTitle; }
    [[nodiscard]] const QString &noResultsSubtitle() const { return _noResultsSubtitle; }
    [[nodiscard]] const QList<DriveContextAction> &contextActions() const { return _contextActions; }
    [[nodiscard]] QStringList contextActionNames() const { return driveContextActionNames(_contextActions); }
    [[nodiscard]] const FileEntryPtr &folder() const { return _folder; }
    [[nodiscard]] bool hasFolder() const { return bool(_folder); }
    [[nodiscard]] qint64 folderId() const { return _folder ? _folder->id : 0; }
    [[nodiscard]] bool acceptsUploads() const { return _acceptsUploads; }
    [[nodiscard]] bool isTrash() const { return _isTrash; }
    [[nodiscard]] bool isSearch() const { return _isSearch; }
    [[nodiscard]] bool isShares() const { return _isShares; }
    [[nodiscard]] bool sortable() const { return _sortable; }
    /// The root's first load of the run may start from its saved answer.
    [[nodiscard]] bool startsFromSavedRows() const { return _startsFromSavedRows; }
    /// The offline store the page lists from when the backend cannot; null for
    /// every page but the offline one.
    [[nodiscard]] virtual OfflinedEntries *offlineStore() const { return nullptr; }
    /// Page metadata the page knows better than the backend's answer (the offline
    /// page asks for one slice of its ids at a time); none for other pages.
    [[nodiscard]] virtual std::optional<Pagination> ownPagination(int) const { return std::nullopt; }

    [[nodiscard]] const QString &sortColumn() const { return _sortColumn; }
    [[nodiscard]] const QString &sortDirection() const { return _sortDirection; }
    /// Orders a sortable page's listing; a column or direction the backend does
    /// not know is ignored. Takes effect with the next load.
    void setSortOrder(const QString &column, const QString &direction);
    /// Same hash and same order: the same listing.
    [[nodiscard]] bool sameListingAs(const FilePage &other) const;

    /// Fixed query parameters, text or null; search filters are set here too.
    Json staticQueryParams = Json::object();

    /// The listing query of page `n`, in insertion order.
    [[nodiscard]] virtual Json getQueryParams(int n) const;

protected:
    struct Texts
    {
        QString hash;
        QString name;
        QString noResultsImage;
        QString noResultsTitle;
        QString noResultsSubtitle;
    };
    FilePage(Texts texts, Json staticQueryParams = Json::object(), FileEntryPtr folder = {},
             QList<DriveContextAction> contextActions = defaultContextActions);

    // What the page is, set by each kind's constructor.
    bool _acceptsUploads = false;
    bool _isTrash = false;
    bool _isSearch = false;
    bool _isShares = false;
    bool _sortable = true;
    bool _startsFromSavedRows = false;

private:
    QString _sortColumn = QString::fromLatin1(defaultSortColumn);
    QString _sortDirection = QString::fromLatin1(defaultSortDirection);
    QString _name;
    QString _hash;
    QString _noResultsImage;
    QString _noResultsTitle;
    QString _noResultsSubtitle;
    FileEntryPtr _folder;
    QList<DriveContextAction> _contextActions;
};
using FilePagePtr = std::shared_ptr<FilePage>;

class RootFolderPage : public FilePage
{
    Q_OBJECT
public:
    enum class Order { chosen, newestFirst };
    /// The home listing keeps its own order (newest change first).
    explicit RootFolderPage(Order order = Order::chosen);
    [[nodiscard]] QString kind() const override { return QStringLiteral("root"); }
};

class FolderPage : public FilePage
{
    Q_OBJECT
public:
    explicit FolderPage(FileEntryPtr folder);
    [[nodiscard]] QString kind() const override { return QStringLiteral("folder"); }
};

class RecentPage : public FilePage
{
    Q_OBJECT
public:
    RecentPage();
    [[nodiscard]] QString kind() const override { return QStringLiteral("recent"); }
};

class SharesPage : public FilePage
{
    Q_OBJECT
public:
    SharesPage();
    [[nodiscard]] QString kind() const override { return QStringLiteral("shares"); }
};

class StarredPage : public FilePage
{
    Q_OBJECT
public:
    StarredPage();
    [[nodiscard]] QString kind() const override { return QStringLiteral("starred"); }
};

class TrashPage : public FilePage
{
    Q_OBJECT
public:
    TrashPage();
    [[nodiscard]] QString kind() const override { return QStringLiteral("trash"); }
};

/// Pages through the offline store's ids: each page asks for its slice of them.
class OfflinedPage : public FilePage
{
    Q_OBJECT
public:
    explicit OfflinedPage(OfflinedEntries *offlinedEntries);
    [[nodiscard]] QString kind() const override { return QStringLiteral("offlined"); }
    [[nodiscard]] OfflinedEntries *offlinedEntries() const { return _offlinedEntries; }
    [[nodiscard]] OfflinedEntries *offlineStore() const override { return _offlinedEntries; }
    [[nodiscard]] Json getQueryParams(int n) const override;
    /// Page n of the offlined ids: the backend only sees one slice of them, so
    /// the page count comes from the whole list.
    [[nodiscard]] Pagination paginationOf(int n) const;
    [[nodiscard]] std::optional<Pagination> ownPagination(int n) const override { return paginationOf(n); }

private:
    QPointer<OfflinedEntries> _offlinedEntries;
};

class SearchPage : public FilePage
{
    Q_OBJECT
public:
    SearchPage();
    [[nodiscard]] QString kind() const override { return QStringLiteral("search"); }
};
