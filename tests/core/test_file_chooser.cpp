// Qt's own file chooser (the one shown where the desktop has none) in the Persian,
// right-to-left UI: paths read as paths, the kinds of entry are Persian.
#include "core/file_chooser.h"
#include "core/toolkit_translations.h"
#include "support/await.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {

QFileDialog *shownFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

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
        dialog->reject();
        QVERIFY(awaitTask(std::move(task)).isEmpty());
        // Another language replaces the toolkit's table.
        installToolkitTranslations(QStringLiteral("en"));
        QCOMPARE(QAbstractFileIconProvider().type(folder), QStringLiteral("Folder"));
    }
};

QTEST_MAIN(TestFileChooser)
#include "test_file_chooser.moc"
