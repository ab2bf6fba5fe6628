// Qt's own file chooser (the one shown where the desktop has none) in the Persian,
// right-to-left UI: paths read as paths, the kinds of entry are Persian.
#include "core/file_chooser.h"
#include "core/text_helpers.h"
#include "core/toolkit_translations.h"
#include "support/await.h"
#include "support/file_dialogs.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

class TestFileChooser : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    /// The "look in" box of a folder chooser open on a folder, as painted in a UI of
    /// `direction`.
    QImage lookInPainted(Qt::LayoutDirection direction, const QString &folder)
    {
        QGuiApplication::setLayoutDirection(direction);
        DesktopFileChooser chooser;
        QCoro::Task<std::optional<QString>> task = chooser.chooseFolder(QStringLiteral("پوشه"), folder);
        QImage painted;
        if (QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 5000)) {
            QFileDialog *dialog = shownFileDialog();
            dialog->resize(720, 420);
            auto *lookIn = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"));
            QTest::qWait(50);
            if (lookIn && lookIn->currentText().contains(QStringLiteral("deep")))
                painted = lookIn->grab().toImage();
            dialog->reject();
        }
        awaitTask(std::move(task));
        return painted;
    }

private Q_SLOTS:
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    void lookInPathReadsLeftToRightInARightToLeftUi()
    {
        const QString folder = dir.filePath(QStringLiteral("deep/folder"));
        QVERIFY(QDir().mkpath(folder));
        const QImage leftToRight = lookInPainted(Qt::LeftToRight, folder);
        const QImage rightToLeft = lookInPainted(Qt::RightToLeft, folder);
        QVERIFY(!leftToRight.isNull() && !rightToLeft.isNull());
        // The box is left to right in both; its path must be drawn the same too (not
        // "tmp/…/folder/" with the first slash at the far end).
        QCOMPARE(rightToLeft, leftToRight);
    }

    void kindsOfEntryInPersian()
    {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("kinds")));
        const auto touch = [&](const QString &name) {
            QFile file(dir.filePath(QStringLiteral("kinds/") + name));
            return file.open(QIODevice::WriteOnly) ? QFileInfo(file.fileName()) : QFileInfo();
        };
        const QFileInfo folder(dir.filePath(QStringLiteral("kinds")));
        const QFileInfo text = touch(QStringLiteral("report.txt"));
        const QFileInfo bare = touch(QStringLiteral("README"));
        installToolkitTranslations(QStringLiteral("fa"));
        DesktopFileChooser chooser;
        QCoro::Task<QStringList> task = chooser.chooseFiles(QStringLiteral("فایل"));
        QVERIFY(QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 5000));
        QFileDialog *dialog = shownFileDialog();
        const QAbstractFileIconProvider *kinds = dialog->iconProvider();
        QVERIFY(kinds);
        QCOMPARE(kinds->type(folder), QStringLiteral("پوشه"));
        QCOMPARE(kinds->type(text), QStringLiteral("فایل TXT"));
        QCOMPARE(kinds->type(bare), QStringLiteral("فایل"));
        // Its sizes read as the drive's rows do, its dates are in the UI's language
        // (not the system's "4 bytes" and English dates).
        QFile four(text.filePath());
        QVERIFY(four.open(QIODevice::WriteOnly) && four.write("four") == 4);
        four.close();
        dialog->setDirectory(folder.filePath());
        auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QModelIndex row;
        QVERIFY(QTest::qWaitFor([&] {
            const QModelIndexList found = view->model()->match(view->rootIndex().isValid() ? view->model()->index(0, 0, view->rootIndex()) : QModelIndex(),
                                                               Qt::DisplayRole, QStringLiteral("report.txt"), 1, Qt::MatchExactly);
            row = found.value(0);
            return row.isValid() && row.siblingAtColumn(1).data().toString() == sizeText(4);
        }, 5000));
        const QString size = row.siblingAtColumn(1).data().toString();
        const QString date = row.siblingAtColumn(3).data().toString();
        QVERIFY2(!size.contains(QStringLiteral("byte")), qPrintable(size));
        const auto persianDigits = [](const QString &t) {
            return std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9; });
        };
        QVERIFY2(persianDigits(date), qPrintable(date));
        dialog->reject();
        QVERIFY(awaitTask(std::move(task)).isEmpty());
        // Another language replaces the toolkit's table.
        installToolkitTranslations(QStringLiteral("en"));
        QCOMPARE(QAbstractFileIconProvider().type(folder), QStringLiteral("Folder"));
    }
};

QTEST_MAIN(TestFileChooser)
#include "test_file_chooser.moc"
