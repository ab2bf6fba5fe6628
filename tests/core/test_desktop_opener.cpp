// The desktop's opener reads xdg-open's exit status: a desktop with no program
// for a file or an address is a failure, not a console line.
#include "core/desktop_opener.h"
#include "support/await.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopOpener : public QObject
{
    Q_OBJECT
    QTemporaryDir bin;
    QByteArray path;

    /// An xdg-open that records its argument and exits with `code`.
    void fakeXdgOpen(int code)
    {
        QFile f(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/asked\"\n");
        if (code != 0)
            f.write("echo 'xdg-open: no method available for opening' >&2\n");
        f.write("exit " + QByteArray::number(code) + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString asked() const
    {
        QFile f(bin.filePath(QStringLiteral("asked")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + path);
        // No portal on this bus: the test's own fake program answers.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }
    void cleanupTestCase() { qputenv("PATH", path); }

    void exitStatusDecides_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a file opened") << 0 << QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf")) << true;
        QTest::newRow("no program for the file") << 3 << QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf")) << false;
        QTest::newRow("no mail program") << 3 << QUrl(QStringLiteral("mailto:?subject=x&body=y")) << false;
        QTest::newRow("the action failed") << 4 << QUrl(QStringLiteral("https://example.org/")) << false;
    }
    void exitStatusDecides()
    {
        QFETCH(int, code);
        QFETCH(QUrl, url);
        QFETCH(bool, taken);
        fakeXdgOpen(code);
        SystemDesktopOpener opener;
        QCOMPARE(awaitTask(opener.open(url)), taken);
        QCOMPARE(asked(), url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
    }
};

QTEST_GUILESS_MAIN(TestDesktopOpener)
#include "test_desktop_opener.moc"
