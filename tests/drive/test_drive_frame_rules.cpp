// The rules of the drive's frame and sheets without a window: initials, the
// destinations, the upgrade address, which context actions a sheet offers for
// which entries, and which folders may receive moved or copied entries.
#include "core/app_config.h"
#include "core/navigator.h"
#include "drive/destination_picker_state.h"
#include "drive/drive_context_action.h"
#include "drive/drive_navigation.h"
#include "drive/drive_objects.h"
#include "drive/file_page.h"
#include "drive/search_state.h"
#include "transfers/transfer_objects.h"

#include <QTest>

// Feeds fixed inputs to the drive's plain functions and small objects and compares the results,
// with no backend and no window. Table-driven checks come in pairs: a function ending in _data
// fills the rows, and the function of the same name runs once per row, fetching the columns by
// name. The entries in those rows are built in memory by entry(), and namesOf() turns offered
// actions into comparable names. The metatype declared here lets an entry pointer be a table
// column. The tests share no state, so one can be changed or run without the others.
Q_DECLARE_METATYPE(FileEntryPtr)

using A = DriveContextAction;
using P = EntryPermission;

// Builds an entry in memory. The defaults give a root-level entry with the three permissions
// granted, so a case spells out just what differs. Nothing checks that path and parent agree; the
// caller keeps them in step, as in id 11, path "10/11", parent 10.
static FileEntryPtr entry(qint64 id, const QString &type, const QString &path, std::optional<qint64> parent = {},
                          QList<P> permissions = {P::download, P::update, P::delete_})
{
    auto e = std::make_shared<FileEntry>();
    e->id = id;
    e->name = QStringLiteral("e%1").arg(id);
    e->type = type;
    e->path = path;
    e->parentId = parent;
    e->permissions = std::move(permissions);
    return e;
}

// Keeps the order of the rows, so comparing the result with an expected list checks the order of
// the sheet as well as its content.
static QStringList namesOf(const QList<DriveContextActionConfig> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(driveContextActionName(r.name));
    return out;
}

class TestDriveFrameRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "sara ahmadi" << "" << "SA";
        // Leading and trailing blanks are ignored and a tab separates words like a space, so the
        // words are "ali" and "reza".
        QTest::newRow("runs of space") << "  ali \t  reza  " << "" << "AR";
        // A single word gives its first two letters instead of one initial per word.
        QTest::newRow("one word") << "maryam" << "" << "MA";
        // A word shorter than two letters gives what it has, with no padding.
        QTest::newRow("one letter") << "m" << "" << "M";
        // The first letters of the two words are joined without a separator, and upper-casing
        // leaves them unchanged.
        QTest::newRow("persian") << "سارا احمدی" << "" << "سا";
        // A name of nothing but spaces counts as missing, so the first two letters of the e-mail
        // address are taken.
        QTest::newRow("blank name, e-mail") << "   " << "demo@abrinak.test" << "DE";
        QTest::newRow("neither") << "" << "  " << "?";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        QCOMPARE(userInitials(name, email), expected);
    }

    void shownNameFallsBackToUser()
    {
        // A blank name gives the Persian word for "user"; a real name is shown with its outer
        // spaces trimmed.
        QCOMPARE(userDisplayName(QStringLiteral("  ")), QStringLiteral("کاربر"));
        QCOMPARE(userDisplayName(QStringLiteral(" Sara ")), QStringLiteral("Sara"));
    }

    void mainDestinations()
    {
        // The order is part of the contract, because the bottom bar addresses these routes by
        // position: "recent" is 2, "shared" is 3 and "starred" is 4.
        QCOMPARE(mainRoutes(), (QStringList{"/", "/files", "recent", "shared", "starred"}));
        // A folder marks "فایل ها"; the bottom bar keeps its index there.
        QVERIFY(isMainRouteSelected(QStringLiteral("/files"), QStringLiteral("folder")));
        // An open folder belongs to "/files" alone, so the root destination must not light up with
        // it.
        QVERIFY(!isMainRouteSelected(QStringLiteral("/"), QStringLiteral("folder")));
        QVERIFY(isMainRouteSelected(QStringLiteral("recent"), QStringLiteral("recent")));
        // The second argument is the index to keep when the route is no destination. "starred" is
        // found at position 4 and ignores the 0, while "folder" and "trash" are not in the list
        // and give back the 2 and 3 passed in.
        QCOMPARE(bottomNavIndex(QStringLiteral("starred"), 0), 4);
        QCOMPARE(bottomNavIndex(QStringLiteral("folder"), 2), 2);
        QCOMPARE(bottomNavIndex(QStringLiteral("trash"), 3), 3);
        // The route passed is the one being left. Leaving a destination replaces it, so switching
        // between destinations does not deepen the stack; leaving another page pushes, so that
        // page stays underneath.
        QCOMPARE(bottomNavOperation(QStringLiteral("shared")), QStringLiteral("replace"));
        QCOMPARE(bottomNavOperation(QStringLiteral("folder")), QStringLiteral("push"));
        QCOMPARE(bottomNavOperation(QStringLiteral("search")), QStringLiteral("push"));
    }

    // The sidebar and the bottom bar move the navigator they were given.
    void frameNavigationMovesTheStack()
    {
        Navigator nav;
        registerDriveListRoutes(nav);
        registerDrivePageRoutes(nav);
        registerTransferRoutes(nav);
        nav.setInitialRoute(QStringLiteral("/"));
        int queueAsked = 0;
        // The frame gets just a navigator and a queue getter; the null members show that the steps
        // below work without the rest. The getter counts its calls and returns null, so opening
        // the transfers screen must also cope with having no queue.
        DriveNavigation frame({&nav, nullptr, nullptr, nullptr, [&queueAsked]() -> TransferQueue * {
                                   ++queueAsked;
                                   return nullptr;
                               }});
        // Opening the route that is already the whole stack must not add a second copy of it.
        frame._openMainRoute(QStringLiteral("/"));
        QCOMPARE(nav.stack(), QStringList{"/"});
        nav.push(QStringLiteral("search"));
        frame.openBottomItem(2); // over a page that is no destination: pushed
        QCOMPARE(nav.stack(), (QStringList{"/", "search", "recent"}));
        frame.openBottomItem(4); // over a destination: replaced
        QCOMPARE(nav.stack(), (QStringList{"/", "search", "starred"}));
        // Five destinations make 0 to 4 the valid indexes, so 5 and -1 lie just outside either end
        // and must leave the stack untouched.
        frame.openBottomItem(5);
        frame.openBottomItem(-1);
        QCOMPARE(nav.stack(), (QStringList{"/", "search", "starred"}));
        // A main route opened from the sidebar clears the stack instead of replacing the top:
        // three pages become one.
        frame._openMainRoute(QStringLiteral("/files"));
        QCOMPARE(nav.stack(), QStringList{"/files"});
        // The queue is asked for only when the transfers screen opens.
        QCOMPARE(queueAsked, 0);
        frame.openTransfers();
        QCOMPARE(nav.stack(), (QStringList{"/files", "transfers"}));
        QCOMPARE(queueAsked, 1);
        nav.pop();
        // Without a navigator every action is a no-op.
        DriveNavigation alone({});
        alone.openBottomItem(1);
        alone.openTransfers();
        // With no backend to resolve against, a relative address comes back as it was given.
        QCOMPARE(alone.absoluteUrl(QStringLiteral("a.png")), QStringLiteral("a.png"));
    }

    void upgradeAddressAndConfig()
    {
        // The slash that ends the site address must not be doubled before "pricing". The token has
        // to be percent-encoded, with | as %7C, + as %2B, & as %26 and = as %3D; a bare & would
        // end the parameter early and a bare + could be read as a space.
        QCOMPARE(upgradeAddress(QStringLiteral("https://site.test/"), QStringLiteral("7|a+b&c=d")).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://site.test/pricing/?accessToken=7%7Ca%2Bb%26c%3Dd"));
        // With no account site configured, the backend address is used, less its trailing slash,
        // so that paths can be appended to it.
        LocalConfig plain = LocalConfig::fromYaml("backend_url: http://127.0.0.1:9/\n");
        QCOMPARE(plain.accountSiteUrl(), QStringLiteral("http://127.0.0.1:9"));
        // A configured account site wins over the backend address and loses its trailing slash in
        // the same way.
        LocalConfig own = LocalConfig::fromYaml("backend_url: http://a.test\naccount_site_url: https://www.a.test/\n");
        QCOMPARE(own.accountSiteUrl(), QStringLiteral("https://www.a.test"));
        LocalConfig empty = LocalConfig::fromYaml("backend_url: http://a.test\naccount_site_url: \"\"\n");
        QCOMPARE(empty.accountSiteUrl(), QStringLiteral("http://a.test"));
    }

    void availableSpaceInPersianDigits()
    {
        QCOMPARE(availableSpaceText(0), QStringLiteral("فضای در دسترس ۰ مگابایت"));
        // Five gigabytes are 5 * 1024 = 5120 megabytes. The extra 512 kilobytes are half a
        // megabyte and must not raise the shown number to 5121.
        QCOMPARE(availableSpaceText(5LL * 1024 * 1024 * 1024 + 512 * 1024),
                 QStringLiteral("فضای در دسترس ۵۱۲۰ مگابایت"));
    }

    void searchTypes()
    {
        QCOMPARE(searchFileTypes().size(), 10);
        // This type has an icon name of its own, whereas folder and pdf get theirs by putting
        // "file_" before the type.
        QCOMPARE(fileTypeIconName(QStringLiteral("powerPoint")), QStringLiteral("power-point-file-custom"));
        QCOMPARE(fileTypeIconName(QStringLiteral("folder")), QStringLiteral("file_folder"));
        QCOMPARE(fileTypeIconName(QStringLiteral("pdf")), QStringLiteral("file_pdf"));
        QCOMPARE(fileTypeDisplayName(QStringLiteral("pdf")), QStringLiteral("PDFs"));
    }

    // The cases of the sheet, as one table: page, entries, preview hidden, offered rows.
    void sheetRows_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QList<FileEntryPtr>>("entries");
        QTest::addColumn<bool>("hidePreview");
        QTest::addColumn<QStringList>("expected");
        // Grants download but neither update nor delete, so the rows that need those two drop out
        // of the sheet.
        const QList<P> noUpdate{P::download};
        QTest::newRow("one file, root")
            << "root" << QList<FileEntryPtr>{entry(1, "text", "1")} << false
            << QStringList{"preview", "manageUsers", "shareableLink", "toggleStarred", "toggleOfflined", "rename",
                           "move", "download", "delete"};
        // Compared with a single file, a folder loses the preview row and nothing else.
        QTest::newRow("one folder")
            << "root" << QList<FileEntryPtr>{entry(2, "folder", "2")} << false
            << QStringList{"manageUsers", "shareableLink", "toggleStarred", "toggleOfflined", "rename", "move",
                           "download", "delete"};
        // With two entries, the preview, manageUsers, shareableLink and rename rows go; what
        // remains can be applied to several entries at once.
        QTest::newRow("two files")
            << "root" << QList<FileEntryPtr>{entry(1, "text", "1"), entry(3, "image", "3")} << false
            << QStringList{"toggleStarred", "toggleOfflined", "move", "download", "delete"};
        // manageUsers, shareableLink, move and delete disappear, while rename is still offered
        // without the update permission.
        QTest::newRow("no update permission")
            << "root" << QList<FileEntryPtr>{entry(4, "text", "4", {}, noUpdate)} << false
            << QStringList{"preview", "toggleStarred", "toggleOfflined", "rename", "download"};
        // The trash page brings its own action list, so none of the usual rows appear even though
        // the entry has its permissions.
        QTest::newRow("trash") << "trash" << QList<FileEntryPtr>{entry(1, "text", "1")} << false
                               << QStringList{"restore", "deleteForever"};
        // Shared entries can be copied to the own drive or unshared, in place of being moved,
        // deleted, starred or made available offline.
        QTest::newRow("shares")
            << "shares" << QList<FileEntryPtr>{entry(1, "text", "1")} << false
            << QStringList{"preview", "manageUsers", "shareableLink", "rename", "copyToOwnDrive", "download", "unshare"};
        // Same entry as in the first row: hiding the preview takes away that one row and leaves
        // the others in order.
        QTest::newRow("from the preview")
            << "root" << QList<FileEntryPtr>{entry(1, "text", "1")} << true
            << QStringList{"manageUsers", "shareableLink", "toggleStarred", "toggleOfflined", "rename", "move",
                           "download", "delete"};
        // Without permissions, toggleOfflined goes together with download, which leaves starring
        // as the one row that needs no grant.
        QTest::newRow("nothing granted, several")
            << "root" << QList<FileEntryPtr>{entry(1, "text", "1", {}, {}), entry(3, "text", "3", {}, {})} << false
            << QStringList{"toggleStarred"};
    }
    void sheetRows()
    {
        QFETCH(QString, page);
        QFETCH(QList<FileEntryPtr>, entries);
        QFETCH(bool, hidePreview);
        QFETCH(QStringList, expected);
        std::unique_ptr<FilePage> p;
        if (page == QLatin1String("trash"))
            p = std::make_unique<TrashPage>();
        else if (page == QLatin1String("shares"))
            p = std::make_unique<SharesPage>();
        else
            p = std::make_unique<RootFolderPage>();
        // A page name without a branch above, such as "root", uses the root folder page, so a row
        // with a new page name needs its own branch.
        QCOMPARE(namesOf(contextActionsFor(p->contextActions(), entries, {}, hidePreview)), expected);
    }

    // Both toggles turn to their second label only if the state holds for the whole selection; one
    // entry without it brings back the offer to add.
    void labelsFollowTheEntries()
    {
        auto starred = entry(1, "text", "1");
        starred->addToStarred();
        auto plain = entry(2, "text", "2");
        // Only the first starred: the sheet offers to add, for both.
        QCOMPARE(getConfig(A::toggleStarred, {starred, plain}, {}).displayName, QStringLiteral("افزدون به ستاره دارها"));
        const auto remove = getConfig(A::toggleStarred, {starred}, {});
        QCOMPARE(remove.displayName, QStringLiteral("حذف از ستاره دارها"));
        QCOMPARE(remove.iconColor, QStringLiteral("#FF9800"));
        // The last argument holds the offlined ids. It contains entry 2 alone, so the label
        // changes for that entry, but not in the next check, where entry 1 joins it.
        QCOMPARE(getConfig(A::toggleOfflined, {plain}, {2}).displayName, QStringLiteral("آفلاین موجود است"));
        QCOMPARE(getConfig(A::toggleOfflined, {plain, starred}, {2}).displayName, QStringLiteral("تبدیل به وضعیت آفلاین"));
        const auto own = getConfig(A::copyToOwnDrive, {plain}, {});
        QVERIFY(own.disableMoveAction);
        QCOMPARE(own.permission, std::optional<P>(P::download));
        // The two heights fit 50 plus 57 for a row: 9 * 57 + 50 = 563, and with no rows the 50
        // remains.
        QCOMPARE(contextSheetHeight(9), 563);
        QCOMPARE(contextSheetHeight(0), 50);
    }

    // A null destination stands for the root of the drive. An entry's path lists the ids from the
    // root down to itself, so "10/11" lies inside folder 10.
    void destinations_data()
    {
        QTest::addColumn<QList<FileEntryPtr>>("entries");
        QTest::addColumn<FileEntryPtr>("destination");
        QTest::addColumn<bool>("canMove");
        QTest::addColumn<bool>("canCopy");
        const auto docs = entry(10, "folder", "10");
        const auto sub = entry(11, "folder", "10/11", 10);
        const auto docs2 = entry(12, "folder", "102"); // its path starts like docs'
        const auto file = entry(13, "text", "10/13", 10);
        const auto rootFile = entry(14, "text", "14");
        // Moving is refused because the file's parent is already this folder, while copying there
        // makes a second file and is allowed.
        QTest::newRow("file into its own folder") << QList<FileEntryPtr>{file} << docs << false << true;
        // The file has no parent and the destination is null, so both mean the root and a move
        // would change nothing.
        QTest::newRow("root file to the root") << QList<FileEntryPtr>{rootFile} << FileEntryPtr() << false << true;
        QTest::newRow("file into a sub-folder") << QList<FileEntryPtr>{file} << sub << true << true;
        // A folder can neither be moved nor copied into itself, unlike a file, which may be copied
        // to where it already is.
        QTest::newRow("folder into itself") << QList<FileEntryPtr>{docs} << docs << false << false;
        QTest::newRow("folder into its sub-folder") << QList<FileEntryPtr>{docs} << sub << false << false;
        QTest::newRow("path that starts the same") << QList<FileEntryPtr>{docs} << docs2 << false << false;
        // A destination that is not a folder is refused for both operations.
        QTest::newRow("into a file") << QList<FileEntryPtr>{rootFile} << file << false << false;
        // One refused entry refuses the whole selection: the root file could go into the
        // sub-folder, but docs is that folder's own parent.
        QTest::newRow("one of two refused") << QList<FileEntryPtr>{rootFile, docs} << sub << false << false;
        // The sub-folder's parent is 10, so the root is a new place for it and a move makes sense.
        QTest::newRow("sub-folder to the root") << QList<FileEntryPtr>{sub} << FileEntryPtr() << true << true;
    }
    void destinations()
    {
        QFETCH(QList<FileEntryPtr>, entries);
        QFETCH(FileEntryPtr, destination);
        QFETCH(bool, canMove);
        QFETCH(bool, canCopy);
        QCOMPARE(DestinationPickerState::canMoveEntriesTo(entries, destination, EntryMoveType::move), canMove);
        QCOMPARE(DestinationPickerState::canMoveEntriesTo(entries, destination, EntryMoveType::copy), canCopy);
    }
};

// Runs on a core application without GUI support, so the test needs no display. The .moc include
// below is required because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDriveFrameRules)
#include "test_drive_frame_rules.moc"
