/*
 * Checks how a file entry is read from JSON and written back, without a server. Writing has two
 * forms: the plain one keeps booleans and nested values as JSON, while the row form turns booleans
 * into 0 or 1 and nested values into JSON text. Reading accepts both, so the round-trip tests feed
 * the output of one into the other. The table-driven tests start from a small valid object and
 * change one key at a time, so a result can be traced to that key.
 */
#include "entries/file_entry.h"

#include <QFile>
#include <QTest>

namespace {

// A missing file aborts the whole run through qFatal, since the tests that depend on it would
// otherwise fail for misleading reasons.
Json fixture()
{
    QFile f(QStringLiteral(ABRINAK_TEST_DATA "/entries/entry_backend.json"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return parseJson(f.readAll());
}

// Has no "public", "thumbnail", "users", "tags" or "permissions", so it also shows that an entry
// can be read without them. Tests add or remove one key on top of it.
Json minimal()
{
    return Json::parse(R"({"id": 5, "name": "n", "created_at": "2024-01-01T00:00:00Z", "updated_at": "2024-01-01T00:00:00Z", "path": "5", "type": "folder", "hash": "h"})");
}

// Comparing the dumped text also compares key order and number form: 1 and 1.0 are equal as values
// but differ as text.
QString d(const Json &j)
{
    return toQt(j.dump());
}

// Returns the keys in iteration order, which for this JSON type is the order in which they were
// written.
QList<QByteArray> keys(const Json &j)
{
    QList<QByteArray> out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.append(QByteArray::fromStdString(it.key()));
    return out;
}

} // namespace

class TestFileEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsBackendForm()
    {
        const FileEntry e = FileEntry::fromJson(fixture());
        // Ids beyond 2^53 stay exact.
        QCOMPARE(e.id, Q_INT64_C(9007199254740993));
        // The parent id is 2^53 - 1 and the entry id is 2^53 + 1. A double holds the first exactly
        // but not the second, so the pair shows that ids are read as integers.
        QCOMPARE(e.parentId, std::optional<qint64>(Q_INT64_C(9007199254740991)));
        QCOMPARE(e.createdAt, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC));
        QCOMPARE(e.updatedAt.time().msec(), 123);
        QVERIFY(e.isPublic);
        // A missing thumbnail stays "none" and does not become false, unlike the public flag.
        QCOMPARE(e.thumbnail, std::nullopt);
        QCOMPARE(e.users.size(), 1);
        QCOMPARE(e.users.first().ownsEntry, std::optional<bool>(true));
        QVERIFY(e.isStarred());
        // A prefix of the map: "files.create" is an unknown key and reads as update.
        QCOMPARE(e.permissions, (QList<EntryPermission>{EntryPermission::update, EntryPermission::update,
                                                        EntryPermission::download, EntryPermission::delete_}));
    }

    void writesKeysInOrder()
    {
        const QList<QByteArray> expected{"id", "name", "description", "file_name", "mime", "file_size", "parent_id",
                                         "password", "created_at", "updated_at", "deleted_at", "path", "disk_prefix",
                                         "type", "extension", "public", "thumbnail", "workspace_id", "hash", "url",
                                         "users", "tags", "download_fingerprint", "permissions"};
        const FileEntry e = FileEntry::fromJson(fixture());
        QCOMPARE(keys(e.toJson()), expected);
        // The row form must keep the same keys in the same order; just the values are written
        // differently.
        QCOMPARE(keys(e.toJson(true)), expected);
        const QByteArray plain = e.toRawJson();
        QVERIFY(plain.startsWith(R"({"id":9007199254740993,"name":"report 2024.pdf")"));
        // Three digits of milliseconds are written even when they are zero, so the stored 10:20:30
        // becomes 10:20:30.000Z.
        QVERIFY(plain.contains(R"("created_at":"2024-03-01T10:20:30.000Z")"));
        QCOMPARE(toQt(e.toJson()["users"][0].dump()),
                 QStringLiteral(R"({"email":"demo@abrinak.test","id":1,"avatar":null,"owns_entry":true,)"
                                R"("entry_permissions":{"edit":true,"view":true,"download":true},"display_name":"Demo"})"));
    }

    void rowForm()
    {
        FileEntry e = FileEntry::fromJson(fixture());
        // Ten milliseconds must be padded to .010; written without the leading zero it would read
        // as a tenth of a second.
        e.deletedAt = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
        e.downloadFingerprint = QStringLiteral("L3RtcC94");
        const Json row = e.toJson(true);
        QCOMPARE(d(row["public"]), d(Json(1)));
        QCOMPARE(d(row["thumbnail"]), d(Json(0))); // none is written as 0
        QVERIFY(row["users"].is_string());
        QCOMPARE(d(row["tags"]), d(Json(R"([{"id":1,"name":"starred"}])")));
        QCOMPARE(d(row["deleted_at"]), d(Json("2024-05-06T07:08:09.010Z")));
        // Four permissions were read but three are written, because the two updates share the key
        // "files.update" and an object holds a key once.
        QCOMPARE(d(row["permissions"]), d(Json(R"({"files.update":true,"files.download":true,"files.delete":true})")));
        // Reading the row back yields the same entry, except that the two keys read
        // as update are one key of the written map.
        FileEntry back = FileEntry::fromJson(row);
        QCOMPARE(back.permissions, (QList<EntryPermission>{EntryPermission::update, EntryPermission::download,
                                                           EntryPermission::delete_}));
        // The two known losses, the doubled update and the thumbnail that went from none to 0 to
        // false, are put back by hand. The final comparison then covers the remaining fields.
        back.permissions = e.permissions;
        QCOMPARE(back.thumbnail, std::optional<bool>(false));
        back.thumbnail = e.thumbnail;
        QVERIFY(back == e);
    }

    void plainRoundTrip()
    {
        FileEntry e = FileEntry::fromJson(fixture());
        // These values avoid what the row form cannot keep: no permission appears twice, and the
        // thumbnail is set below. Download comes first to show that the order of the list
        // survives.
        e.permissions = {EntryPermission::download, EntryPermission::update, EntryPermission::delete_};
        e.deletedAt = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
        e.thumbnail = true;
        const Json plain = e.toJson();
        QCOMPARE(d(plain["permissions"]), d(Json(R"({"files.download":true,"files.update":true,"files.delete":true})")));
        QCOMPARE(d(plain["public"]), d(Json(true)));
        QVERIFY(plain["users"].is_array());
        QVERIFY(FileEntry::fromRawJson(e.toRawJson()) == e);
        QVERIFY(FileEntry::fromJson(e.toJson(true)) == e);
    }

    // The two flags follow different rules: an absent public reads as false, an absent thumbnail
    // as none. For public, the text "true" counts as true but the text "1" does not.
    void truthValues_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // JSON text; empty = absent
        QTest::addColumn<int>("expected");     // 1 true, 0 false, -1 none
        QTest::newRow("public 1") << QByteArray("public") << QByteArray("1") << 1;
        QTest::newRow("public true") << QByteArray("public") << QByteArray("true") << 1;
        QTest::newRow("public \"true\"") << QByteArray("public") << QByteArray("\"true\"") << 1;
        QTest::newRow("public 0") << QByteArray("public") << QByteArray("0") << 0;
        QTest::newRow("public false") << QByteArray("public") << QByteArray("false") << 0;
        QTest::newRow("public \"1\"") << QByteArray("public") << QByteArray("\"1\"") << 0;
        QTest::newRow("public absent") << QByteArray("public") << QByteArray() << 0;
        QTest::newRow("thumbnail 1") << QByteArray("thumbnail") << QByteArray("1") << 1;
        QTest::newRow("thumbnail 0") << QByteArray("thumbnail") << QByteArray("0") << 0;
        QTest::newRow("thumbnail true") << QByteArray("thumbnail") << QByteArray("true") << 1;
        QTest::newRow("thumbnail absent") << QByteArray("thumbnail") << QByteArray() << -1;
    }
    void truthValues()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        Json j = minimal();
        // An empty value leaves the key out, which works because the minimal object has neither
        // flag.
        if (!value.isEmpty())
            j[key.toStdString()] = parseJson(value);
        const FileEntry e = FileEntry::fromJson(j);
        if (key == "public")
            QCOMPARE(e.isPublic, expected == 1);
        else
            QCOMPARE(e.thumbnail, expected < 0 ? std::nullopt : std::optional<bool>(expected == 1));
    }

    void permissionPrefix_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QList<EntryPermission>>("expected");
        using P = EntryPermission;
        QTest::newRow("download, update") << QByteArray(R"({"files.download":true,"files.update":true})")
                                          << QList<P>{P::download, P::update};
        // Reading ends at the first false, so the download after it is lost although it is true.
        // The order of the keys in the map therefore decides the result.
        QTest::newRow("stops at first false") << QByteArray(R"({"files.update":false,"files.download":true})")
                                              << QList<P>{};
        QTest::newRow("unknown key") << QByteArray(R"({"files.share":true})") << QList<P>{P::update};
        // After C++ unescaping this is a JSON string whose content is the map, the form in which a
        // row stores it. It must read the same as a real object.
        QTest::newRow("as text") << QByteArray("\"{\\\"files.delete\\\":true}\"") << QList<P>{P::delete_};
        QTest::newRow("null") << QByteArray("null") << QList<P>{};
    }
    void permissionPrefix()
    {
        QFETCH(QByteArray, map);
        QFETCH(QList<EntryPermission>, expected);
        Json j = minimal();
        j["permissions"] = parseJson(map);
        QCOMPARE(FileEntry::fromJson(j).permissions, expected);
    }

    void rejectsBadInput_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // empty = remove the key
        QTest::newRow("no id") << QByteArray("id") << QByteArray();
        QTest::newRow("id as text") << QByteArray("id") << QByteArray("\"5\"");
        QTest::newRow("no hash") << QByteArray("hash") << QByteArray();
        QTest::newRow("bad time") << QByteArray("created_at") << QByteArray("\"yesterday\"");
        // The value itself is a valid JSON string, but its content is not valid JSON, so the error
        // has to come from the second parse.
        QTest::newRow("bad users text") << QByteArray("users") << QByteArray("\"[{\"");
        // A permission must be a real boolean: 1 is refused here, although the public and
        // thumbnail flags accept it.
        QTest::newRow("non-bool permission") << QByteArray("permissions") << QByteArray(R"({"files.update":1})");
        QTest::newRow("thumbnail text") << QByteArray("thumbnail") << QByteArray("\"yes\"");
    }
    void rejectsBadInput()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        // The base object is valid, so the one changed key is the reason for the exception. The
        // catch takes any std::exception because the type may differ between a missing key, a
        // wrong type and a bad time.
        Json j = minimal();
        if (value.isEmpty())
            j.erase(key.toStdString());
        else
            j[key.toStdString()] = parseJson(value);
        bool threw = false;
        try {
            (void)FileEntry::fromJson(j);
        } catch (const std::exception &) {
            threw = true;
        }
        QVERIFY(threw);
    }

    void starring()
    {
        FileEntry e = FileEntry::fromJson(minimal());
        // Removing the star from an entry without tags must do nothing and not fail.
        e.removeFromStarred();
        QVERIFY(e.tags.isEmpty());
        e.addToStarred();
        // The second call must not add a second tag, so the list still holds a single "starred"
        // with id 1.
        e.addToStarred();
        QCOMPARE(e.tags, (QList<Tag>{Tag{1, QStringLiteral("starred")}}));
        e.tags.append(Tag{2, QStringLiteral("work")});
        // This tag has the starred name but another id. Removal goes by name, so the tags with ids
        // 1 and 3 both disappear and "work" stays.
        e.tags.append(Tag{3, QStringLiteral("starred")});
        e.removeFromStarred();
        QCOMPARE(e.tags, (QList<Tag>{Tag{2, QStringLiteral("work")}}));
    }

    void sharedPermissions()
    {
        // The levels build on each other: edit brings view and download with it, and download
        // brings view. An empty object grants nothing.
        QCOMPARE(SharedEntryPermissions::fromJson(Json::parse(R"({"edit":true})")),
                 SharedEntryPermissions(true, true, true));
        const SharedEntryPermissions none = SharedEntryPermissions::fromJson(Json::object());
        QVERIFY(!none.edit && !none.view && !none.download);
        QCOMPARE(SharedEntryPermissions::fromName(EntryPermissionName::download), SharedEntryPermissions(false, true, true));
        QCOMPARE(SharedEntryPermissions::fromName(EntryPermissionName::view), SharedEntryPermissions(false, true, false));
        // The level is the highest one granted. With no flag set it still answers view, so the
        // level alone cannot tell "view" from "no access".
        QCOMPARE(SharedEntryPermissions(false, true, true).level(), EntryPermissionName::download);
        QCOMPARE(SharedEntryPermissions(false, false, false).level(), EntryPermissionName::view);
        QCOMPARE(SharedEntryPermissions::displayNames().value(EntryPermissionName::edit),
                 QStringLiteral("می تواند ویرایش کند"));
        // The constructor fills in the implied flags too: edit alone, given as (true, false,
        // false), is written with all three true.
        QCOMPARE(toQt(SharedEntryPermissions(true, false, false).toJson().dump()),
                 QStringLiteral(R"({"edit":true,"view":true,"download":true})"));
    }
};

QTEST_GUILESS_MAIN(TestFileEntry)
#include "test_file_entry.moc"
