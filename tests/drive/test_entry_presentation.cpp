// How an entry is drawn in the file lists, as tables: the thumbnail address rule,
// the file-type picture, the Jalali subtitle, the listing states and the tap rules.
#include "core/text_helpers.h"
#include "drive/entry_presentation.h"
#include "main/network_image_cache.h"

#include <QTest>
#include <QTimeZone>

using namespace entry_presentation;
using OptBool = std::optional<bool>;
using OptText = std::optional<QString>;

// Checks the rules that decide how an entry looks and reacts in a file list: addresses, pictures,
// dates, keyboard search, listing states, taps, keys, and the texts for deletion. Larger rules are
// tables: a slot ending in _data fills named columns, and the slot of the same name runs once per
// row, fetching them by name. The optional types and FileTypeImage are declared as metatypes so
// that they can be such columns. Smaller rules are compared directly within one slot. The last
// slot checks that access tokens stay out of log text and disk cache keys.
Q_DECLARE_METATYPE(OptBool)
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(FileTypeImage)

class TestEntryPresentation : public QObject
{
    Q_OBJECT

    static FileEntry entry(const QString &name = QStringLiteral("a.txt"))
    {
        // A minimal entry: users, parent, MIME type and file size are left unset, and each test
        // fills in only what its rule looks at.
        FileEntry e;
        e.id = 1;
        e.name = name;
        e.type = QStringLiteral("text");
        e.createdAt = QDateTime(QDate(2024, 3, 20), QTime(12, 0), Qt::UTC);
        e.updatedAt = e.createdAt;
        return e;
    }

private Q_SLOTS:
    void thumbnailAddress_data()
    {
        // QTest compares a value's type with its column's at run time and does not convert, so the
        // rows wrap their values in OptText and OptBool explicitly.
        QTest::addColumn<OptText>("preview");
        QTest::addColumn<OptBool>("thumbnail");
        QTest::addColumn<OptText>("expected");
        const QString rel = QStringLiteral("http://h/api/v1/file-entries/5?accessToken=t");
        // The address already has a query, so the parameter is joined with "&".
        QTest::newRow("flag true, query present") << OptText(rel) << OptBool(true) << OptText(rel + "&thumbnail=true");
        QTest::newRow("flag false still asks") << OptText(rel) << OptBool(false) << OptText(rel + "&thumbnail=true");
        // A missing flag is not the same as false: false still asks for the thumbnail, while no
        // flag leaves the address untouched.
        QTest::newRow("no flag: full preview") << OptText(rel) << OptBool() << OptText(rel);
        // Without a query the parameter has to start one, so it is joined with "?" instead.
        QTest::newRow("no query yet") << OptText(QStringLiteral("https://cdn/x.png")) << OptBool(true)
                                      << OptText(QStringLiteral("https://cdn/x.png?thumbnail=true"));
        QTest::newRow("no address") << OptText() << OptBool(true) << OptText();
    }
    void thumbnailAddress()
    {
        QFETCH(OptText, preview);
        QFETCH(OptBool, thumbnail);
        QFETCH(OptText, expected);
        QCOMPARE(imageThumbnailAddress(preview, thumbnail), expected);
    }

    void fileTypeImage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<OptText>("extension");
        QTest::addColumn<FileTypeImage>("expected");
        // Colours are QRgb values with the alpha byte first. nullopt means the picture is left
        // untinted, which is not the same as any colour.
        auto img = [](const char *n, std::optional<QRgb> c) { return FileTypeImage{QString::fromLatin1(n), c}; };
        QTest::newRow("folder keeps its colour") << "folder" << OptText() << img("file_folder", 0xFF7652D0);
        QTest::newRow("pdf type untinted") << "pdf" << OptText() << img("file_pdf", std::nullopt);
        // The picture name is derived from the type: powerPoint is split at the capital into
        // "power-point", then gets "-file-custom".
        QTest::newRow("camel case dashed") << "powerPoint" << OptText() << img("power-point-file-custom", 0xFFF57F17);
        // An extension without a picture of its own, such as gif, falls back to the one for the
        // type.
        QTest::newRow("image") << "image" << OptText("gif") << img("image-file-custom", 0xFFF44336);
        QTest::newRow("unknown type") << "font" << OptText() << img("default-file-custom", 0xFF757575);
        QTest::newRow("type is case-sensitive") << "Image" << OptText() << img("default-file-custom", 0xFF757575);
        // The extension is looked up before the type, so a docx reported as a spreadsheet still
        // gets the Word picture.
        QTest::newRow("extension wins") << "spreadsheet" << OptText("docx") << img("file_word", std::nullopt);
        // "DOCX" does not match "docx", so the extension is ignored and the type decides.
        QTest::newRow("extension case-sensitive") << "spreadsheet" << OptText("DOCX")
                                                  << img("spreadsheet-file-custom", 0xFF2FA36B);
        QTest::newRow("apk tinted") << "default" << OptText("apk") << img("file_apk", 0xFF2FA36B);
        QTest::newRow("iso brown") << "archive" << OptText("iso") << img("file_iso", 0xFF795548);
        QTest::newRow("extension over folder") << "folder" << OptText("zip") << img("file_zip", std::nullopt);
    }
    void fileTypeImage()
    {
        QFETCH(QString, type);
        QFETCH(OptText, extension);
        QFETCH(FileTypeImage, expected);
        // The namespace is needed here: inside this class the bare name would find the test slot
        // itself and not the function.
        const FileTypeImage got = entry_presentation::fileTypeImage(type, extension);
        QCOMPARE(got.name, expected.name);
        QCOMPARE(got.color, expected.color);
        // Every picture named exists as an asset.
        QVERIFY2(QFile::exists(QStringLiteral(":/assets/icons/") + got.name + QStringLiteral(".svg")), qPrintable(got.name));
    }

    void typeNames()
    {
        // The number of named types is pinned, so a new type has to be counted here. A type
        // outside the list has an empty display name.
        QCOMPARE(namedFileTypes().size(), 10);
        QCOMPARE(fileTypeDisplayName(QStringLiteral("archive")), QStringLiteral("فایل های Zip و آرشیو"));
        QCOMPARE(fileTypeDisplayName(QStringLiteral("other")), QString());
    }

    void jalaliSubtitle_data()
    {
        QTest::addColumn<QDateTime>("created");
        // The size is written as decimal digits and turned into a number in the test; an empty
        // optional leaves fileSize unset. In the expected texts the date uses Persian digits while
        // the size keeps Latin ones.
        QTest::addColumn<OptText>("size");
        QTest::addColumn<QString>("expected");
        // 2024-03-20 is 1 Farvardin 1403; 2024-03-19 is 29 Esfand 1402.
        QTest::newRow("new year, 1536 bytes")
            << QDateTime(QDate(2024, 3, 20), QTime(12, 0), Qt::UTC) << OptText("1536")
            << QStringLiteral("۱۴۰۳/۰۱/۰۱ · 1.50 کیلوبایت");
        QTest::newRow("no size counts as 0")
            << QDateTime(QDate(2024, 3, 19), QTime(23, 59), Qt::UTC) << OptText()
            << QStringLiteral("۱۴۰۲/۱۲/۲۹ · 0 B");
        // Late on the UTC day: in Tehran it is already the next day, but the UTC day is shown.
        QTest::newRow("UTC day of a UTC time")
            << QDateTime(QDate(2024, 3, 19), QTime(22, 30), Qt::UTC) << OptText("2048")
            << QStringLiteral("۱۴۰۲/۱۲/۲۹ · 2 کیلوبایت");
        // The offset is 12600 seconds, or +03:30. 01:00 there is 21:30 UTC on the 19th, so
        // converting to UTC first would wrongly show 29 Esfand.
        QTest::newRow("offset kept as received")
            << QDateTime(QDate(2024, 3, 20), QTime(1, 0), QTimeZone(12600)) << OptText("10")
            << QStringLiteral("۱۴۰۳/۰۱/۰۱ · 10 B");
        // 1048576 is 1024 * 1024, a whole megabyte, so no decimals are shown, unlike 1536 bytes,
        // which gives 1.50. The month 9 is padded to two digits.
        QTest::newRow("two-digit month and day")
            << QDateTime(QDate(2025, 12, 21), QTime(0, 0), Qt::UTC) << OptText("1048576")
            << QStringLiteral("۱۴۰۴/۰۹/۳۰ · 1 مگابایت");
    }
    void jalaliSubtitle()
    {
        QFETCH(QDateTime, created);
        QFETCH(OptText, size);
        QFETCH(QString, expected);
        FileEntry e = entry();
        // Only createdAt changes; updatedAt keeps the base entry's 2024-03-20. Rows on other days
        // would therefore fail if the subtitle were taken from updatedAt.
        e.createdAt = created;
        if (size)
            e.fileSize = size->toLongLong();
        QCOMPARE(subtitle(e), expected);
    }

    void savedAtTexts_data()
    {
        QTest::addColumn<QDateTime>("saved");
        QTest::addColumn<QString>("expected");
        // The rows are relative to the fixed "now" in the test, 18:00 on 2024-03-20 in Tehran.
        const QTimeZone tehran("Asia/Tehran");
        QTest::newRow("today") << QDateTime(QDate(2024, 3, 20), QTime(9, 5), tehran) << QStringLiteral("امروز ساعت ۰۹:۰۵");
        // This is only about 18 hours before now, yet it counts as yesterday: the calendar day
        // decides, not the hours passed.
        QTest::newRow("yesterday, late") << QDateTime(QDate(2024, 3, 19), QTime(23, 59), tehran)
                                         << QStringLiteral("دیروز ساعت ۲۳:۵۹");
        QTest::newRow("earlier: the Jalali date") << QDateTime(QDate(2024, 3, 10), QTime(14, 30), tehran)
                                                  << QStringLiteral("۱۴۰۲/۱۲/۲۰ ساعت ۱۴:۳۰");
        // Saved as UTC, told in the local time of now: 21:00 UTC is 00:30 the next day.
        QTest::newRow("another offset") << QDateTime(QDate(2024, 3, 19), QTime(21, 0), Qt::UTC)
                                        << QStringLiteral("امروز ساعت ۰۰:۳۰");
    }
    void savedAtTexts()
    {
        QFETCH(QDateTime, saved);
        QFETCH(QString, expected);
        // A fixed time instead of the clock, so that today and yesterday mean the same on every
        // run.
        const QDateTime now(QDate(2024, 3, 20), QTime(18, 0), QTimeZone("Asia/Tehran"));
        QCOMPARE(savedAtText(saved, now), expected);
        // An invalid time, as for something not saved yet, gives no text at all.
        QVERIFY(savedAtText(QDateTime(), now).isEmpty());
    }

    void typeToFind_data()
    {
        // typed is the run of letters so far, current the focused row or -1 for none, and expected
        // the row to move to or -1 when nothing matches.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected");
        // Rows: 0 alpha, 1 Beta, 2 bravo, 3 charlie, 4 یادداشت (Persian yeh), 5 كتاب (Arabic kaf)
        QTest::newRow("first letter from nowhere") << QStringLiteral("b") << -1 << 1;
        // A single letter searches from the row after the focused one, so "b" on Beta goes to
        // bravo and does not stay put.
        QTest::newRow("next after the focused row") << QStringLiteral("b") << 1 << 2;
        // A repeated letter is treated as that one letter pressed again, not as the prefix "bb":
        // from bravo the search wraps round to Beta.
        QTest::newRow("the same letter again walks on") << QStringLiteral("bb") << 2 << 1;
        QTest::newRow("round to the top") << QStringLiteral("a") << 3 << 0;
        // A run of different letters starts at the focused row itself, so typing on does not leave
        // a row that still matches.
        QTest::newRow("a run stays while it matches") << QStringLiteral("br") << 2 << 2;
        QTest::newRow("a run moves on when it no longer does") << QStringLiteral("br") << 1 << 2;
        QTest::newRow("case does not matter") << QStringLiteral("CH") << 0 << 3;
        QTest::newRow("no name starts with it") << QStringLiteral("zz") << 0 << -1;
        // The Arabic and Persian forms of yeh and kaf count as equal, in both directions: this row
        // types the Arabic form, the next one the Persian.
        QTest::newRow("Arabic yeh typed, Persian in the name") << QString::fromUtf8("\xd9\x8a") << 0 << 4;
        QTest::newRow("Persian kaf typed, Arabic in the name") << QString::fromUtf8("\xda\xa9") << 0 << 5;
    }
    void typeToFind()
    {
        QFETCH(QString, typed);
        QFETCH(int, current);
        QFETCH(int, expected);
        // The expected values are indexes into this list, so reordering it changes the whole
        // table.
        const QStringList names{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("bravo"),
                                QStringLiteral("charlie"), QString::fromUtf8("\xdb\x8c\xd8\xa7\xd8\xaf\xd8\xaf\xd8\xa7\xd8\xb4\xd8\xaa"),
                                QString::fromUtf8("\xd9\x83\xd8\xaa\xd8\xa7\xd8\xa8")};
        QCOMPARE(typeToFindRow(names, typed, current), expected);
        // With no rows the answer is -1 even when current, say 3, points past the end.
        QCOMPARE(typeToFindRow({}, typed, current), -1);
    }

    void typeToFindPastRowsWaiting_data()
    {
        // start is the first row looked at and limit how many rows may be looked at, wrapping at
        // the end. From 4 with a limit of 2, only rows 4 and 0 are tried.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        // Rows: 0 alpha, 1 (waiting), 2 beta, 3 (waiting), 4 delta
        QTest::newRow("a match before any waiting row") << QStringLiteral("be") << 2 << 5 << 2;
        // delta would match at row 4, but row 1 comes first and its name is not known yet. It
        // might match, so the search waits instead of skipping it.
        QTest::newRow("a waiting row first: wait") << QStringLiteral("de") << 0 << 5 << typeToFindWaits;
        QTest::newRow("round to the top, waiting row first") << QStringLiteral("be") << 4 << 5 << typeToFindWaits;
        // Rows 4 and 0 do not match and the limit ends the search before row 1, so the answer is a
        // plain "not found" and not a wait.
        QTest::newRow("the waiting row is past the limit") << QStringLiteral("zz") << 4 << 2 << -1;
        QTest::newRow("found before the limit") << QStringLiteral("al") << 4 << 2 << 0;
        // "dd" counts as "d" repeated, and the start row itself is included, so delta at row 4 is
        // found at once.
        QTest::newRow("the same letter walks on") << QStringLiteral("dd") << 4 << 5 << 4;
    }
    void typeToFindPastRowsWaiting()
    {
        QFETCH(QString, typed);
        QFETCH(int, start);
        QFETCH(int, limit);
        QFETCH(int, expected);
        // The two lists run in parallel by index; a waiting row has an empty name here.
        const QStringList names{QStringLiteral("alpha"), {}, QStringLiteral("beta"), {}, QStringLiteral("delta")};
        const QList<bool> waiting{false, true, false, true, false};
        QCOMPARE(typeToFindRowPast(names, waiting, typed, start, limit), expected);
    }

    void locations()
    {
        FileEntry inRoot = entry();
        FileEntryUser me;
        me.id = 7;
        me.ownsEntry = true;
        inRoot.users = {me};
        QCOMPARE(locationText(inRoot, nullptr, 7), QStringLiteral("فایل ها"));
        FileEntry theirs = inRoot;
        // The only user is now 9, still marked as owner, so for user 7 the entry belongs to
        // someone else and is placed under shared.
        theirs.users.first().id = 9;
        QCOMPARE(locationText(theirs, nullptr, 7), QStringLiteral("اشتراک گذاری"));
        FileEntry inFolder = entry();
        inFolder.parentId = 40;
        FileEntry folder = entry(QStringLiteral("اسناد"));
        folder.id = 40;
        QCOMPARE(locationText(inFolder, &folder, 7), displayName(QStringLiteral("اسناد")));
        QVERIFY(locationText(inFolder, nullptr, 7).isEmpty()); // not known yet
        // The folder passed in must have the entry's parentId. With 41 against 40 the text stays
        // empty, so the name of the wrong folder is not shown.
        folder.id = 41;
        QVERIFY(locationText(inFolder, &folder, 7).isEmpty()); // not its parent
    }

    void listingStates()
    {
        // hasCurrentPage, isLoading, hasError, total, entryCount
        QCOMPARE(listingBody(false, true, false, 0, 0), ListingBody::spinner);
        // While loading, the spinner wins over an earlier error, as when a failed first load is
        // tried again.
        QCOMPARE(listingBody(false, true, true, 0, 0), ListingBody::spinner);
        QCOMPARE(listingBody(false, false, true, 0, 0), ListingBody::error);
        QCOMPARE(listingBody(true, false, false, 0, 0), ListingBody::noResults);
        // A stale total with entries shown still shows the entries.
        QCOMPARE(listingBody(true, false, false, 0, 3), ListingBody::entries);
        // With 25 entries at hand the list stays in view although a load and an error are both
        // flagged; reporting those is the footer's part.
        QCOMPARE(listingBody(true, true, true, 40, 25), ListingBody::entries);
        // hasCurrentPage, isLoading, hasError, noInternet
        QCOMPARE(listingFooter(true, true, false, false), ListingFooter::spinner);
        // Without a current page the footer stays empty, since the body already shows the spinner.
        QCOMPARE(listingFooter(false, true, false, false), ListingFooter::none);
        // When the cause is a missing connection the footer shows no error of its own.
        QCOMPARE(listingFooter(true, false, true, true), ListingFooter::none);
        QCOMPARE(listingFooter(true, false, true, false), ListingFooter::error);
        QCOMPARE(listingFooter(true, false, false, false), ListingFooter::none);
    }

    // The modes are checked in order: picker, then selection, then the page. In the picker a
    // folder opens even with selection mode on, and a file does nothing.
    void tapRules()
    {
        // pickerMode, selectionMode, isFolder, trashPage
        QCOMPARE(tapAction(true, true, true, false), TapAction::openInPicker);
        QCOMPARE(tapAction(true, false, false, false), TapAction::none);
        // Selection comes before the trash rule, so a trashed folder is toggled here; without
        // selection mode, the tap leads to restoring it.
        QCOMPARE(tapAction(false, true, true, true), TapAction::toggle);
        QCOMPARE(tapAction(false, false, false, true), TapAction::preview);
        QCOMPARE(tapAction(false, false, true, true), TapAction::restoreFolderInTrash);
        QCOMPARE(tapAction(false, false, true, false), TapAction::openFolder);
    }

    void clickAndKeyRules()
    {
        // modifiers, pickerMode, hasAnchor
        QCOMPARE(clickAction(Qt::NoModifier, false, true), ClickAction::tap);
        QCOMPARE(clickAction(Qt::ShiftModifier, false, true), ClickAction::range);
        // A range needs a starting row, so without an anchor Shift falls back to a plain tap. Ctrl
        // needs no anchor.
        QCOMPARE(clickAction(Qt::ShiftModifier, false, false), ClickAction::tap);
        QCOMPARE(clickAction(Qt::ControlModifier, false, false), ClickAction::toggle);
        // With both modifiers held, Shift decides.
        QCOMPARE(clickAction(Qt::ShiftModifier | Qt::ControlModifier, false, true), ClickAction::range);
        // The picker ignores modifiers, because nothing is selected there.
        QCOMPARE(clickAction(Qt::ControlModifier, true, true), ClickAction::tap);

        struct Case { int key; Qt::KeyboardModifiers modifiers; bool picker; KeyAction action; };
        // Enter on the numeric pad arrives with KeypadModifier set, which must not stop it from
        // opening. In the picker only opening is left: Space, Delete and Shift+F10 do nothing. F10
        // counts only with Shift, and A only with Ctrl.
        const Case cases[] = {
            {Qt::Key_Return, Qt::NoModifier, false, KeyAction::open},
            {Qt::Key_Enter, Qt::KeypadModifier, false, KeyAction::open},
            {Qt::Key_Return, Qt::NoModifier, true, KeyAction::open},
            {Qt::Key_Space, Qt::NoModifier, false, KeyAction::toggle},
            {Qt::Key_Space, Qt::NoModifier, true, KeyAction::none},
            {Qt::Key_Delete, Qt::NoModifier, false, KeyAction::remove},
            {Qt::Key_Delete, Qt::NoModifier, true, KeyAction::none},
            {Qt::Key_F2, Qt::NoModifier, false, KeyAction::rename},
            {Qt::Key_Menu, Qt::NoModifier, false, KeyAction::contextSheet},
            {Qt::Key_F10, Qt::ShiftModifier, false, KeyAction::contextSheet},
            {Qt::Key_F10, Qt::NoModifier, false, KeyAction::none},
            {Qt::Key_F10, Qt::ShiftModifier, true, KeyAction::none},
            {Qt::Key_A, Qt::ControlModifier, false, KeyAction::selectAll},
            {Qt::Key_A, Qt::NoModifier, false, KeyAction::none},
            {Qt::Key_Escape, Qt::NoModifier, false, KeyAction::none},
        };
        // The cases share one slot and the first mismatch ends it, so the message names the key,
        // modifiers and mode that failed.
        for (const Case &c : cases)
            QVERIFY2(keyAction(c.key, c.modifiers, c.picker) == c.action,
                     qPrintable(QStringLiteral("key %1 modifiers %2 picker %3").arg(c.key).arg(c.modifiers.toInt()).arg(c.picker)));
    }

    void badgesAndSvg()
    {
        FileEntry e = entry();
        // One user is just the entry's own; it takes a second for the entry to count as shared.
        e.users = {FileEntryUser{}};
        QVERIFY(!isShared(e));
        e.users.append(FileEntryUser{});
        QVERIFY(isShared(e));
        // The MIME type alone decides: the name stays "a.txt" in both checks.
        e.mime = QStringLiteral("image/svg+xml");
        QVERIFY(isSvg(e));
        e.mime = QStringLiteral("image/png");
        QVERIFY(!isSvg(e));
    }

    void deletionTexts_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QString>("title");
        // said lists fragments the message must contain, so the wording around them can change
        // without breaking the test.
        QTest::addColumn<QStringList>("said");
        QTest::newRow("one to the trash") << QStringList{QStringLiteral("a.txt")} << false << QStringLiteral("حذف")
                                          << QStringList{QStringLiteral("a.txt"), QStringLiteral("سطل زباله")};
        // A single entry is named, while several are given as a count: three entries become "3"
        // and the word for items, in Latin digits.
        QTest::newRow("three to the trash") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << false
                                            << QStringLiteral("حذف") << QStringList{QStringLiteral("3 مورد"), QStringLiteral("سطل زباله")};
        QTest::newRow("one for good") << QStringList{QStringLiteral("a.txt")} << true << QStringLiteral("حذف برای همیشه")
                                      << QStringList{QStringLiteral("a.txt"), QStringLiteral("قابل بازگشت نیست")};
        QTest::newRow("two for good") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << true
                                      << QStringLiteral("حذف برای همیشه")
                                      << QStringList{QStringLiteral("2 مورد"), QStringLiteral("قابل بازگشت نیست")};
    }
    void deletionTexts()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, permanent);
        QFETCH(QString, title);
        QFETCH(QStringList, said);
        const DeletionConfirmation d = deletionConfirmation(names, permanent);
        QCOMPARE(d.title, title);
        // The confirming button repeats the title, so it says which kind of deletion is about to
        // happen.
        QCOMPARE(d.confirm, title);
        for (const QString &part : said)
            QVERIFY2(d.message.contains(part), qPrintable(d.message));
        // The warning that this cannot be undone must appear for permanent deletion and must be
        // missing when entries go to the trash.
        QCOMPARE(d.message.contains(QStringLiteral("قابل بازگشت نیست")), permanent);
    }

    void tokensStayOutOfLogsAndCache()
    {
        // The value is replaced up to the next "&", inside free text as well as in a bare address,
        // and the rest of the message stays readable.
        QCOMPARE(redactAccessTokens(QStringLiteral("Error transferring http://h/x?accessToken=abc%7C1&thumbnail=true - 404")),
                 QStringLiteral("Error transferring http://h/x?accessToken=<hidden>&thumbnail=true - 404"));
        // The addresses differ only in their tokens, and both tokens contain "secret", which the
        // next check looks for in the key.
        const QUrl a(QStringLiteral("http://h/api/v1/file-entries/5?accessToken=secret-one&thumbnail=true"));
        const QUrl b(QStringLiteral("http://h/api/v1/file-entries/5?accessToken=secret-two&thumbnail=true"));
        const QUrl key = TokenFreeDiskCache::cacheKey(a);
        QVERIFY(!key.toString().contains(QLatin1String("secret")));
        QCOMPARE(TokenFreeDiskCache::cacheKey(a), key); // stable
        // Although the token itself is not in the key, different tokens must give different keys,
        // so that a picture cached for one user is not served to another.
        QVERIFY(TokenFreeDiskCache::cacheKey(b) != key); // per user
        // The other parameters stay in the key, which keeps a thumbnail apart from the full
        // picture of the same entry.
        QVERIFY(key.toString().contains(QLatin1String("thumbnail=true")));
    }
};

QTEST_GUILESS_MAIN(TestEntryPresentation)
#include "test_entry_presentation.moc"
