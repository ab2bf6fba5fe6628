// Names from outside as the running app shows them: a folder name and a user
// name and e-mail address carrying a right-to-left override, an embedding pair
// and a line break are shown on one line without the controls, isolated, in the
// rows, app bar, context sheet, picker, snack bar and the user card; the rename
// field starts with the bare name. No QML warning is printed meanwhile.
#include "support/app_test_main.h"
#include "support/screen_rig.h"

#include "auth/auth_state.h"
#include "auth/user.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "entries/file_entries_api.h"
#include "entries/file_entry.h"
#include "support/await.h"

#include <QApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

const QChar fsi(0x2068), pdi(0x2069);

/// `before`, a right-to-left override, an embedding pair and a line break (the
/// backend refuses a newline in an entry name but lets a line separator through).
QString hostile(const QString &before, QChar lineBreak = QChar(0x2028))
{
    return before + QChar(0x202E) + QStringLiteral("gpj.exe") + QChar(0x202A) + QStringLiteral("x") + QChar(0x202C)
           + lineBreak + QStringLiteral("y");
}
/// What a user should read of it.
QString plain(const QString &before)
{
    return before + QStringLiteral("gpj.exex y");
}

QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void recordQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool fromQml = message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String("Component is not ready"))
                         || message.contains(QLatin1String("Binding loop")) || message.contains(QLatin1String("DelegateModel"));
    if (type == QtWarningMsg && fromQml)
        warnings.append(message);
    previousHandler(type, context, message);
}

} // namespace

// A failed check inside the helper ends the test function too.
#define VERIFY_SHOWN(shown, name)                                                                                     \
    do {                                                                                                               \
        verifyShown(shown, name);                                                                                      \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class TestShownNames : public QObject
{
    Q_OBJECT
    ScreenRig rig;
    FileEntry folder;
    FileEntry inner;

    DriveState *drive() { return Registry::instance().get<DriveState>(); }

    static QQuickItem *child(QQuickItem *root, const QString &objectName)
    {
        if (!root)
            return nullptr;
        QList<QQuickItem *> todo = root->childItems();
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            if (item->isVisible() && item->objectName() == objectName)
                return item;
            todo.append(item->childItems());
        }
        return nullptr;
    }
    static QString text(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

    /// The name shown exactly once, isolated, with no other control in the text.
    static void verifyShown(const QString &shown, const QString &name)
    {
        const QString isolated = fsi + name + pdi;
        QVERIFY2(shown.contains(isolated), qPrintable(shown.toUtf8().toHex(' ')));
        for (const QChar c : shown) {
            const ushort u = c.unicode();
            const bool control = (u >= 0x202A && u <= 0x202E) || u == 0x2066 || u == 0x2067 || c.category() == QChar::Other_Control
                                 || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
            QVERIFY2(!control, qPrintable(QStringLiteral("U+%1 in %2").arg(u, 4, 16, QLatin1Char('0')).arg(shown)));
        }
        QCOMPARE(shown.count(fsi), shown.count(pdi));
    }

    void settle()
    {
        QVERIFY(waitUntil([&] { return drive()->hasCurrentPage() && !drive()->isLoading(); }));
        QTest::qWait(500); // the listing's layout and the page's entrance (it takes no input) settle
    }

private Q_SLOTS:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(recordQmlWarnings);
        QVERIFY(rig.startOnHome());
        folder = rig.createFolder(hostile(QStringLiteral("پوشه ")));
        inner = rig.createFolder(hostile(QStringLiteral("درون ")), folder.id);
        // The signed-in user, as a backend could send it.
        auto *auth = Registry::instance().get<AuthState>();
        User user = *auth->user();
        user.displayName = hostile(QStringLiteral("مریم "), QLatin1Char('\n'));
        user.email = QChar(0x202E) + QStringLiteral("moc.elpmaxe@a\nb");
        awaitTask(auth->_setUser(user, false));
    }
    void cleanupTestCase()
    {
        rig.stop();
        qInstallMessageHandler(previousHandler);
    }

    void rowsTitlesAndSheetShowThePlainName()
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        drive()->reload();
        settle();
        QQuickItem *row = rig.waitFor(QStringLiteral("fileRow:%1").arg(folder.id));
        QVERIFY(row);
        VERIFY_SHOWN(text(child(row, QStringLiteral("entryName"))), plain(QStringLiteral("پوشه ")));

        // The context sheet's header names the entry.
        rig.click(child(row, QStringLiteral("moreButton")));
        QQuickItem *header = rig.waitFor(QStringLiteral("contextSheetHeader"));
        QVERIFY(header);
        VERIFY_SHOWN(text(header), plain(QStringLiteral("پوشه ")));
        rig.screenshot(QStringLiteral("hostile-sheet-1280"));

        // Rename: the field holds the bare name, one line, not isolated.
        rig.click(rig.waitFor(QStringLiteral("action:rename")));
        QQuickItem *field = rig.waitFor(QStringLiteral("entryNameField"));
        QVERIFY(field);
        QCOMPARE(text(field), plain(QStringLiteral("پوشه ")));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.find(QStringLiteral("entryNameField")));
        QTest::qWait(300);

        // The folder's own screen: the app bar title and the rows inside.
        rig.click(row);
        QTRY_VERIFY(drive()->activePage() && drive()->activePage()->folderId() == folder.id);
        settle();
        VERIFY_SHOWN(text(rig.waitFor(QStringLiteral("appBarTitle"))), plain(QStringLiteral("پوشه ")));
        VERIFY_SHOWN(text(child(rig.waitFor(QStringLiteral("fileRow:%1").arg(inner.id)), QStringLiteral("entryName"))),
                    plain(QStringLiteral("درون ")));
    }

    void pickerTitleShowsThePlainName()
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        settle();
        QQuickItem *row = rig.waitFor(QStringLiteral("fileRow:%1").arg(folder.id));
        QVERIFY(row);
        rig.click(child(row, QStringLiteral("moreButton")));
        rig.click(rig.waitFor(QStringLiteral("action:move")));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("destinationPicker"));
        settle();
        // The picker's title follows the folder listed in it.
        QVERIFY(drive()->openFolderPage(folder.id));
        settle();
        QQuickItem *title = rig.waitFor(QStringLiteral("pickerTitle"));
        QVERIFY(title && !title->childItems().isEmpty());
        VERIFY_SHOWN(text(title->childItems().first()), plain(QStringLiteral("پوشه ")));
        rig.screenshot(QStringLiteral("hostile-picker-1280"));
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
    }

    void restoredMessageNamesThePlainName()
    {
        awaitTask(rig.api()->deleteFiles({inner.id}, false));
        Navigator::instance()->push(QStringLiteral("trash"));
        QTRY_VERIFY(drive()->activePage()->kind() == QStringLiteral("trash"));
        settle();
        QQuickItem *row = rig.waitFor(QStringLiteral("fileRow:%1").arg(inner.id));
        QVERIFY(row);
        rig.click(row);
        QTRY_VERIFY(Dialogs::instance()->confirmationId() != 0);
        Dialogs::instance()->answerConfirmation(Dialogs::instance()->confirmationId(), true);
        QTRY_VERIFY(Dialogs::instance()->snackMessage().endsWith(QStringLiteral(" بازگردانی شد")));
        VERIFY_SHOWN(text(rig.waitFor(QStringLiteral("snackMessage"))), plain(QStringLiteral("درون ")));
        Dialogs::instance()->hideSnackBar();
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
    }

    void userCardShowsThePlainNameAndAddress()
    {
        for (const int width : {1280, 420}) {
            rig.window()->resize(width, 800);
            Navigator::instance()->pushAndClear(QStringLiteral("/"));
            QTest::qWait(300);
            if (width < 900) {
                rig.click(rig.waitFor(QStringLiteral("menuButton")));
                QTest::qWait(400); // the drawer slides in
            }
            QQuickItem *card = rig.waitFor(QStringLiteral("driveCurrentUser"));
            QVERIFY(card);
            VERIFY_SHOWN(text(child(card, QStringLiteral("userName"))), plain(QStringLiteral("مریم ")));
            VERIFY_SHOWN(text(child(card, QStringLiteral("userEmail"))), QStringLiteral("moc.elpmaxe@a b"));
            // The initials: letters of the name, never a control.
            QCOMPARE(text(child(card, QStringLiteral("userInitials"))), QStringLiteral("مG"));
            rig.screenshot(QStringLiteral("hostile-user-%1").arg(width));
            if (width < 900) {
                QTest::keyClick(rig.window(), Qt::Key_Escape);
                QTest::qWait(400);
            }
        }
        rig.window()->resize(1280, 800);
    }

    void noQmlWarnings()
    {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

ABRINAK_APP_TEST_MAIN(TestShownNames)
#include "test_shown_names.moc"
