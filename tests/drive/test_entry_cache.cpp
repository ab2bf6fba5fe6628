// Pages' queries, the response cache key and saved responses, and space usage.
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "drive/file_page.h"
#include "drive/offlined_entries.h"
#include "drive/space_usage_state.h"
#include "drive/support_drive.h"
#include "support/await.h"
#include "support/json_compare.h"
#include "core/text_helpers.h"

#include <QCryptographicHash>
#include <QTest>

// Checks how drive pages turn into backend query parameters, how those parameters become the key
// of a saved response, where the saved responses land on disk, and how space usage is worked out.
// Most cases start from a page's getQueryParams, whose result goes either straight into assertions
// or into EntryCache to be hashed, saved and looked up again. The order of the parameters matters,
// because the key is a digest of their text in insertion order. The class has no fields: slots
// build their own pages and storage, so they do not depend on running in sequence.
class TestEntryCache : public QObject
{
    Q_OBJECT
    static QString md5(const QByteArray &text)
    {
        // The hex digest is plain ASCII, so the Latin-1 conversion loses nothing, and expected
        // keys can be written below as the readable text that is hashed.
        return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
    }
    // Returns the keys in iteration order, which is what the callers compare. A Json type that
    // sorted its keys would put orderDir before page and fail them.
    static QStringList keys(const Json &j)
    {
        QStringList out;
        for (auto it = j.begin(); it != j.end(); ++it)
            out.append(QString::fromStdString(it.key()));
        return out;
    }

private Q_SLOTS:
    void queryParamsInInsertionOrder()
    {
        // The page number is passed as an int but comes out as the string "3", like the other
        // values sent in a query.
        const Json root = RootFolderPage().getQueryParams(3);
        QCOMPARE(keys(root), (QStringList{"orderBy", "page", "orderDir", "perPage"}));
        QCOMPARE(root.at("page").get<std::string>(), std::string("3"));
        StarredPage starred;
        starred.staticQueryParams["page"] = "9"; // replaces in place
        // A static parameter wins over the argument: page 1 is asked for and "9" comes out. Its
        // key keeps second place, and the page's own starredOnly still follows the common four.
        const Json q = starred.getQueryParams(1);
        QCOMPARE(keys(q), (QStringList{"orderBy", "page", "orderDir", "perPage", "starredOnly"}));
        QCOMPARE(q.at("page").get<std::string>(), std::string("9"));

        // The folder's id 42 shows up in two forms: prefixed in the hash as "h42", and bare as the
        // string "42" in folderId.
        auto folder = std::make_shared<FileEntry>(FileEntry::fromJson(entryJson(42, QStringLiteral("پوشه"), QStringLiteral("folder"))));
        FolderPage page(folder);
        QCOMPARE(page.hash(), QStringLiteral("h42"));
        QCOMPARE(page.name(), QStringLiteral("پوشه"));
        QCOMPARE(page.getQueryParams(1).at("folderId").get<std::string>(), std::string("42"));
        QCOMPARE(TrashPage().contextActionNames(), (QStringList{"restore", "deleteForever"}));
        // Only the number of actions is pinned here, so adding or removing one in the root folder
        // means changing this 9.
        QCOMPARE(RootFolderPage().contextActionNames().size(), 9);
        QCOMPARE(SharesPage().contextActionNames().last(), QStringLiteral("unshare"));
        QCOMPARE(SearchPage().noResultsImageUrl(), QStringLiteral("qrc:/assets/icons/search-custom.svg"));
    }

    void whatEachPageSaysOfItself()
    {
        auto folder = std::make_shared<FileEntry>(FileEntry::fromJson(entryJson(42, QStringLiteral("f"), QStringLiteral("folder"))));
        struct Row
        {
            // Pages are QObjects and cannot be copied, so a row holds a shared pointer to its
            // page.
            std::shared_ptr<FilePage> page;
            QString traits; // u: accepts uploads, t: trash, s: search, h: shares, o: sortable, w: warm start
        };
        // The two root rows differ only in order: newestFirst loses "o" but keeps uploads and the
        // warm start. The offlined page gets a null store, so the calls made in the loop must work
        // without one.
        const QList<Row> rows = {
            {std::make_shared<RootFolderPage>(), QStringLiteral("uow")},
            {std::make_shared<RootFolderPage>(RootFolderPage::Order::newestFirst), QStringLiteral("uw")},
            {std::make_shared<FolderPage>(folder), QStringLiteral("uo")},
            {std::make_shared<RecentPage>(), QStringLiteral("o")},
            {std::make_shared<SharesPage>(), QStringLiteral("ho")},
            {std::make_shared<StarredPage>(), QStringLiteral("o")},
            {std::make_shared<TrashPage>(), QStringLiteral("to")},
            {std::make_shared<OfflinedPage>(nullptr), QString()},
            {std::make_shared<SearchPage>(), QStringLiteral("so")},
        };
        for (const Row &row : rows) {
            const FilePage &p = *row.page;
            // Letters are added in the fixed order u, t, s, h, o, w, and the rows must spell them
            // the same way: "uow" matches, "wuo" would not. Since whole strings are compared, a
            // trait that should be absent is caught too.
            QString traits;
            if (p.acceptsUploads())
                traits += QLatin1Char('u');
            if (p.isTrash())
                traits += QLatin1Char('t');
            if (p.isSearch())
                traits += QLatin1Char('s');
            if (p.isShares())
                traits += QLatin1Char('h');
            if (p.sortable())
                traits += QLatin1Char('o');
            if (p.startsFromSavedRows())
                traits += QLatin1Char('w');
            QCOMPARE(traits, row.traits);
            // The properties QML reads say the same.
            QCOMPARE(p.property("acceptsUploads").toBool(), p.acceptsUploads());
            // For an undeclared name property() gives an invalid QVariant, which reads as false.
            // Only a row where the trait is true, here the trash page, proves that the property
            // exists.
            QCOMPARE(p.property("isTrash").toBool(), p.isTrash());
        }
    }

    void offlinePageSlices_data()
    {
        // count is how many entries are stored offline, page the slice asked for, and ids the
        // expected "first..last" range. Slices hold 25, so 30 entries give 1..25, then 26..30,
        // then nothing; an empty ids means there is nothing to load.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("ids");
        QTest::newRow("none") << 0 << 1 << QString();
        QTest::newRow("30, page 1") << 30 << 1 << QStringLiteral("1..25");
        QTest::newRow("30, page 2") << 30 << 2 << QStringLiteral("26..30");
        QTest::newRow("30, page 3") << 30 << 3 << QString();
        QTest::newRow("25, page 1") << 25 << 1 << QStringLiteral("1..25");
    }
    void offlinePageSlices()
    {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(QString, ids);
        // Declared first so that it is destroyed last, after the objects that use files inside it.
        QTemporaryDir dir;
        LocalStorage storage;
        storage.permanent = LocalStorageAdapter(dir.path());
        FileEntriesApi api(nullptr, &storage);
        {
            // The seeding database lives only in this block, so it is gone before OfflinedEntries
            // is built over the same storage. The callback creates the table the batch inserts
            // into.
            SqlDatabase db(storage.permanent.pathOf(QStringLiteral("offlined_entries.sql")), 1,
                           [](SqlDatabase &d, int) { d.execute(OfflinedEntries::createStatement); });
            SqlBatch batch = db.batch();
            // Ids run from 1 to count in insertion order, which the expected ranges rely on. With
            // a count of 0 an empty batch is committed.
            for (int i = 1; i <= count; ++i)
                batch.insert(QStringLiteral("entries"), FileEntry::fromJson(entryJson(i, QStringLiteral("e"))).toJson(true));
            batch.commit();
        }
        OfflinedEntries store(&api, nullptr);
        const Json q = OfflinedPage(&store).getQueryParams(page);
        // An empty slice must tell the caller to skip the backend, with the string "true" and not
        // a boolean, and must leave entryIds out altogether.
        if (ids.isEmpty()) {
            QCOMPARE(q.value("skipLoadFromBackend", std::string()), std::string("true"));
            QVERIFY(!q.contains("entryIds"));
        } else {
            // The range is inclusive at both ends: "26..30" becomes "26,27,28,29,30", the
            // comma-separated form expected in entryIds.
            const QStringList range = ids.split(QStringLiteral(".."));
            QStringList expected;
            for (int i = range[0].toInt(); i <= range[1].toInt(); ++i)
                expected.append(QString::number(i));
            QCOMPARE(QString::fromStdString(q.at("entryIds").get<std::string>()), expected.join(','));
            QCOMPARE(keys(q).last(), QStringLiteral("entryIds"));
        }
    }

    void responseCacheKey()
    {
        // The hashed text is the parameters in order, in braces, with no quotes around keys or
        // values. Changing the order or the format changes the key, and responses already saved
        // under the old one are no longer found.
        QCOMPARE(EntryCache::_responseCacheKey(RootFolderPage().getQueryParams(1)),
                 md5("{orderBy:updatedAt,page:1,orderDir:desc,perPage:25}"));
        // Spaces do not count in the key: the queries "a b" and "ab" give the same one.
        SearchPage a, b;
        a.staticQueryParams["query"] = "a b";
        b.staticQueryParams["query"] = "ab";
        QCOMPARE(EntryCache::_responseCacheKey(a.getQueryParams(1)), EntryCache::_responseCacheKey(b.getQueryParams(1)));
        // A null value is not dropped; it enters the text as the word null, so it differs from a
        // query that has text.
        b.staticQueryParams["query"] = nullptr;
        QCOMPARE(EntryCache::_responseCacheKey(b.getQueryParams(1)),
                 md5("{orderBy:updatedAt,page:1,orderDir:desc,perPage:25,query:null}"));
        QVERIFY(EntryCache::_responseCacheKey(a.getQueryParams(1)) != EntryCache::_responseCacheKey(b.getQueryParams(1)));
    }

    void savedResponsesLiveInTheUsersTemporaryFolder()
    {
        QTemporaryDir dir;
        LocalStorage storage;
        storage.temporary = LocalStorageAdapter(dir.path());
        User user;
        user.id = 31;
        EntryCache cache(storage, user);
        const Json q = RootFolderPage().getQueryParams(1);
        QCOMPARE(awaitTask(cache.getResponse(q)), std::nullopt);
        // The odd spacing inside the body shows that the text comes back exactly as saved, not
        // parsed and written out again.
        const QString body = QStringLiteral("{\"data\": [ ], \"total\": 0}");
        // Nothing is awaited here, so the response must already be readable by the getResponse
        // that follows.
        cache.cacheResponse(body, q);
        QCOMPARE(awaitTask(cache.getResponse(q)), std::optional<QString>(body));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("31/") + EntryCache::_responseCacheKey(q))));

        auto e = std::make_shared<FileEntry>(FileEntry::fromJson(entryJson(3, QStringLiteral("x"))));
        // set hands back the pointer it was given, get returns that same object, and an id that
        // was not set gives null.
        QCOMPARE(cache.set(3, e), e);
        QCOMPARE(cache.get(3), e);
        QCOMPARE(cache.get(4), nullptr);
    }

    void savedResponsesAreKeptApartPerBackend()
    {
        // Two backends, each with a user of id 31: neither sees the other's rows.
        QTemporaryDir dir;
        LocalStorage storage;
        storage.temporary = LocalStorageAdapter(dir.path());
        User user;
        user.id = 31;
        const Json q = RootFolderPage().getQueryParams(1);
        EntryCache first(storage, user, QStringLiteral("http://127.0.0.1:8765"));
        first.cacheResponse(QStringLiteral("{\"data\": [ ]}"), q);
        EntryCache second(storage, user, QStringLiteral("https://drive.example"));
        QCOMPARE(awaitTask(second.getResponse(q)), std::nullopt);
        // A new cache object with the first address finds the earlier response, so the folder
        // depends on the user and the backend, not on the object.
        EntryCache again(storage, user, QStringLiteral("http://127.0.0.1:8765"));
        QCOMPARE(awaitTask(again.getResponse(q)), std::optional<QString>(QStringLiteral("{\"data\": [ ]}")));
        QVERIFY(first.storage().path() != second.storage().path());
        // Without a backend address the folder was plain "31"; with one, the id is followed by a
        // dash and a part that differs per backend.
        QVERIFY(first.storage().path().startsWith(dir.filePath(QStringLiteral("31-"))));
    }

    void spaceUsage()
    {
        const SpaceUsage none;
        QCOMPARE(none.usedPercentage(), 0);
        QCOMPARE(none.usedText(), sizeText(0));
        // 1536 of 4096 is 37.5 percent, reported as 37, so the fraction is cut off and not rounded
        // up. 1536 / 1024 gives the 1.50 in the text.
        const SpaceUsage half(1536, 4096);
        QCOMPARE(half.usedPercentage(), 37);
        QCOMPARE(half.usedText(), QStringLiteral("1.50 کیلوبایت"));
        JSON_COMPARE(half.toJson(), (Json{{"used", 1536}, {"available", 4096}}));
        QCOMPARE(SpaceUsage(std::nullopt, 10).bytesUsed, 0);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEntryCache)
#include "test_entry_cache.moc"
