#include "entries/file_entries_api.h"

#include "core/json_fields.h"

#include <QUrl>
#include <stdexcept>

static Json idList(const QList<qint64> &ids)
{
    Json a = Json::array();
    for (qint64 id : ids)
        a.push_back(id);
    return a;
}

static Json textList(const QStringList &texts)
{
    Json a = Json::array();
    for (const QString &t : texts)
        a.push_back(t.toStdString());
    return a;
}

static Json oneMember(const char *key, Json value)
{
    Json j = Json::object();
    j[key] = std::move(value);
    return j;
}

static Json idsBody(const QList<qint64> &ids)
{
    return oneMember("entryIds", idList(ids));
}

// The reference points into `body`, so the body must outlive it; the callers keep the response in
// a local variable for this reason. A key that is present with a null value passes the check.
static const Json &member(const Json &body, const char *key)
{
    if (!body.is_object() || !body.contains(key))
        throw std::invalid_argument(std::string("response has no \"") + key + "\"");
    return body.at(key);
}

// Reads the list under `key` through T::fromJson, keeping the response's order. An empty list is a
// valid answer, but a missing one throws, so callers can tell "none" from a malformed response.
template<class T>
static QList<T> listOf(const Json &body, const char *key)
{
    const Json &list = member(body, key);
    if (!list.is_array())
        throw std::invalid_argument(std::string("response: \"") + key + "\" is not a list");
    QList<T> out;
    for (const Json &e : list)
        out.append(T::fromJson(e));
    return out;
}

EntrySyncInfo EntrySyncInfo::fromJson(const Json &j)
{
    EntrySyncInfo s;
    // Without a text the time stays unset, and toJson() writes it back as null.
    if (auto t = jsonfield::textOrThrow(j, "updated_at"))
        s.updatedAt = parseIsoDateTime(*t);
    s.fileName = jsonfield::textOrThrow(j, "file_name");
    return s;
}

Json EntrySyncInfo::toJson() const
{
    Json j = Json::object();
    // Both branches are wrapped in Json because a conditional expression needs one common type for
    // the text and the null.
    j["updated_at"] = updatedAt ? Json(entryTimeText(*updatedAt).toStdString()) : Json(nullptr);
    j["file_name"] = jsonfield::textOrNull(fileName);
    return j;
}

FileEntriesApi::FileEntriesApi(AppHttpClient *client, LocalStorage *localStorage)
    : _client(client)
    , _localStorage(localStorage)
{
}

// The parameters are taken by value, here and in the other coroutines, so that the coroutine keeps
// its own copies while it is suspended; a reference could outlive the caller's variable. The
// response text is returned unparsed.
QCoro::Task<QString> FileEntriesApi::loadEntries(Json query, CancelTokenPtr cancelToken)
{
    co_return co_await _client->getText(QString::fromLatin1("/drive/file-entries"), std::move(query), {},
                                        std::move(cancelToken));
}

QCoro::Task<QByteArray> FileEntriesApi::loadEntriesBytes(Json query)
{
    co_return co_await _client->getBytes(QString::fromLatin1("/drive/file-entries"), std::move(query));
}

// A list of one id (a braced list inside a coroutine does not build with GCC 12).
static QList<qint64> oneId(qint64 id)
{
    QList<qint64> ids;
    ids.append(id);
    return ids;
}

QCoro::Task<FileEntry> FileEntriesApi::createFolder(QString name, std::optional<QString> parentId)
{
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["parentId"] = jsonfield::textOrNull(parentId);
    const Json res = co_await _client->post(QString::fromLatin1("/folders"), body);
    FileEntry folder = FileEntry::fromJson(member(res, "folder"));
    Q_EMIT _changes.changed(oneId(folder.id), parentId ? parentId->toLongLong() : 0);
    co_return folder;
}

QCoro::Task<FileEntry> FileEntriesApi::renameFile(qint64 id, QString newName)
{
    Json body = Json::object();
    body["name"] = newName.toStdString();
    body["description"] = nullptr;
    const Json res = co_await _client->put(QString::fromLatin1("/file-entries/%1").arg(id), body);
    FileEntry renamed = FileEntry::fromJson(member(res, "fileEntry"));
    Q_EMIT _changes.changed(oneId(id), EntryChanges::noFolder);
    co_return renamed;
}

QCoro::Task<QList<FileEntry>> FileEntriesApi::moveOrCopyEntries(QList<qint64> ids, std::optional<qint64> destinationId,
                                                                EntryMoveType type)
{
    Json body = Json::object();
    body["entryIds"] = idList(ids);
    body["destinationId"] = jsonfield::intOrNull(destinationId);
    const QString path = type == EntryMoveType::move ? QString::fromLatin1("/file-entries/move")
                                                     : QString::fromLatin1("/file-entries/duplicate");
    const Json res = co_await _client->post(path, body);
    QList<FileEntry> entries = listOf<FileEntry>(res, "entries");
    Q_EMIT _changes.changed(ids, destinationId.value_or(0));
    co_return entries;
}

QCoro::Task<> FileEntriesApi::deleteFiles(QList<qint64> ids, bool deleteForever)
{
    Json body = Json::object();
    body["entryIds"] = idList(ids);
    body["deleteForever"] = deleteForever;
    co_await _client->post(QString::fromLatin1("/file-entries/delete"), body);
    Q_EMIT _changes.changed(ids, EntryChanges::noFolder);
}

QCoro::Task<> FileEntriesApi::restoreEntries(QList<qint64> ids)
{
    co_await _client->post(QString::fromLatin1("/file-entries/restore"), idsBody(ids));
    Q_EMIT _changes.changed(ids, EntryChanges::noFolder);
}

QCoro::Task<> FileEntriesApi::addToStarred(QList<qint64> ids)
{
    co_await _client->post(QString::fromLatin1("/file-entries/star"), idsBody(ids));
    Q_EMIT _changes.changed(ids, EntryChanges::noFolder);
}

QCoro::Task<> FileEntriesApi::removeFromStarred(QList<qint64> ids)
{
    co_await _client->post(QString::fromLatin1("/file-entries/unstar"), idsBody(ids));
    Q_EMIT _changes.changed(ids, EntryChanges::noFolder);
}

QCoro::Task<QList<FileEntryUser>> FileEntriesApi::addUsers(qint64 id, QStringList emails,
                                                           SharedEntryPermissions permissions)
{
    Json body = Json::object();
    body["emails"] = textList(emails);
    body["permissions"] = permissions.toJson();
    const Json res = co_await _client->post(QString::fromLatin1("/file-entries/%1/share").arg(id), body);
    // The result is the user list from the response, not one worked out from the emails passed in.
    // changePermissions() and removeUser() do the same, so a caller can replace its list with it.
    co_return listOf<FileEntryUser>(res, "users");
}

QCoro::Task<QList<FileEntryUser>> FileEntriesApi::changePermissions(qint64 id, qint64 userId,
                                                                    SharedEntryPermissions permissions)
{
    Json body = Json::object();
    body["userId"] = userId;
    body["permissions"] = permissions.toJson();
    const Json res = co_await _client->put(QString::fromLatin1("/file-entries/%1/change-permissions").arg(id), body);
    co_return listOf<FileEntryUser>(res, "users");
}

QCoro::Task<QList<FileEntryUser>> FileEntriesApi::removeUser(qint64 id, qint64 userId)
{
    const Json res = co_await _client->post(QString::fromLatin1("/file-entries/%1/unshare").arg(id), oneMember("userId", Json(userId)));
    co_return listOf<FileEntryUser>(res, "users");
}

QCoro::Task<Json> FileEntriesApi::fetchLink(qint64 id)
{
    const Json res = co_await _client->get(QString::fromLatin1("/file-entries/%1/shareable-link").arg(id));
    // Copied into the task's result, since `res` and the reference into it end with this
    // coroutine.
    co_return member(res, "link");
}

QCoro::Task<Json> FileEntriesApi::crupdateLink(qint64 id, bool linkExists, Json payload)
{
    const QString path = QString::fromLatin1("/file-entries/%1/shareable-link").arg(id);
    // Not a conditional expression: GCC 12 mishandles the lifetime of a co_await
    // result inside one.
    Json res;
    // An existing link is updated with PUT and a new one created with POST on the same address, so
    // the caller has to know beforehand which case applies.
    if (linkExists)
        res = co_await _client->put(path, std::move(payload));
    else
        res = co_await _client->post(path, std::move(payload));
    co_return member(res, "link");
}

QCoro::Task<> FileEntriesApi::deleteLink(qint64 id)
{
    co_await _client->delete_(QString::fromLatin1("/file-entries/%1/shareable-link").arg(id));
}

QCoro::Task<QList<EntrySyncInfo>> FileEntriesApi::getSyncInfo(QStringList fileNames)
{
    const Json res = co_await _client->post(QString::fromLatin1("/file-entries/sync-info"),
                                            oneMember("fileNames", textList(fileNames)));
    // The entries come back as the response lists them and are not matched against `fileNames`;
    // use the file name in each to pair them.
    co_return listOf<EntrySyncInfo>(res, "entries");
}

QCoro::Task<QString> FileEntriesApi::getFileContents(FileEntry entry)
{
    const std::optional<QString> address = previewUrl(entry);
    // Checked before a request is made. As this is a coroutine, the exception reaches the caller
    // when the task is awaited.
    if (!address)
        throw std::invalid_argument("entry has no preview address");
    RequestOptions options;
    options.headers.append(qMakePair(QByteArray("Content-type"), QByteArray("text/plain")));
    co_return co_await _client->getText(*address, Json::object(), options);
}

QString FileEntriesApi::downloadUrl(const QList<FileEntry> &entries) const
{
    QStringList hashes;
    for (const FileEntry &e : entries)
        hashes.append(e.hash);
    // Several entries share one address, their hashes joined by commas: "a1" and "b2" end in
    // "/file-entries/download/a1,b2?accessToken=" plus the token. Without a token the parameter
    // stays, with an empty value.
    return _client->baseAddress() + QString::fromLatin1("/file-entries/download/") + hashes.join(QLatin1Char(','))
        + QString::fromLatin1("?accessToken=") + _client->accessToken().value_or(QString());
}

QString FileEntriesApi::downloadUrl(const QList<FileEntryPtr> &entries) const
{
    QList<FileEntry> plain;
    // The pointers are dereferenced unchecked, so the list must hold no null.
    for (const FileEntryPtr &e : entries)
        plain.append(*e);
    return downloadUrl(plain);
}

std::optional<QString> FileEntriesApi::previewUrl(const FileEntry &entry) const
{
    if (!entry.url)
        return std::nullopt;
    const QString &url = *entry.url;
    // An address that is already absolute is returned untouched, without the access token.
    if (url.startsWith(QLatin1String("http")))
        return url;
    QString rewritten = url;
    const qsizetype at = rewritten.indexOf(QLatin1String("secure/"));
    // Replaces the first "secure/" alone; 7 is its length. "secure/uploads/5" becomes
    // "api/v1/uploads/5", which is then put after the backend address and a slash. An address
    // without that part keeps its path.
    if (at >= 0)
        rewritten.replace(at, 7, QString::fromLatin1("api/v1/"));
    // Encoded as a URI component: only A-Z a-z 0-9 - _ . ! ~ * ' ( ) stay as they are.
    const QByteArray token = QUrl::toPercentEncoding(_client->accessToken().value_or(QString()), "!*'()");
    return _client->backendAddress() + QLatin1Char('/') + rewritten + QString::fromLatin1("?accessToken=")
        + QString::fromLatin1(token);
}
