// The floors of the README's table hold: a folder of the app (and the runner and
// the command line above it) includes only from folders on floors below its own,
// and every folder of the app has a floor. The checker is tried on a small tree
// of its own first, so that a table it cannot read fails instead of passing.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// Folder name -> floor (1 at the bottom), as the table under "| Floor | Folders |" gives it.
QHash<QString, int> readFloorTable(const QString &readme)
{
    QHash<QString, int> floors;
    const QStringList lines = readme.split(QLatin1Char('\n'));
    const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral("^\\|\\s*Floor\\s*\\|\\s*Folders\\s*\\|\\s*$")));
    if (header < 0)
        return floors;
    static const QRegularExpression row(QStringLiteral("^\\|\\s*(\\d+)\\s*\\|(.*)\\|\\s*$"));
    static const QRegularExpression name(QStringLiteral("`([a-z_]+)`"));
    for (qsizetype i = header + 2; i < lines.size() && lines.at(i).startsWith(QLatin1Char('|')); ++i) {
        const QRegularExpressionMatch m = row.match(lines.at(i));
        if (!m.hasMatch())
            return {};
        for (const QRegularExpressionMatch &n : name.globalMatch(m.captured(2)))
            floors.insert(n.captured(1), m.captured(1).toInt());
    }
    return floors;
}

/// Where a floor's folder lives: under app/, or at the top (the runner, the command line).
QString folderPath(const QString &root, const QString &folder)
{
    const QString inApp = root + QStringLiteral("/app/") + folder;
    return QFileInfo(inApp).isDir() ? inApp : root + QLatin1Char('/') + folder;
}

bool holdsCpp(const QString &dir)
{
    QDirIterator it(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

/// Every include that runs up a floor or across one, and every folder of app/
/// with C++ but no floor, as "file:line: text" relative to `root`.
QStringList floorViolations(const QHash<QString, int> &floors, const QString &root)
{
    QStringList found;
    const QDir top(root);
    const QStringList appFolders = QDir(root + QStringLiteral("/app")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : appFolders) {
        if (!floors.contains(folder) && holdsCpp(root + QStringLiteral("/app/") + folder))
            found.append(QStringLiteral("app/%1: a folder without a floor in the README's table").arg(folder));
    }
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([a-z_]+)/[^\"]+\""));
    for (auto it = floors.cbegin(); it != floors.cend(); ++it) {
        const QString &folder = it.key();
        QDirIterator files(folderPath(root, folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
                found.append(top.relativeFilePath(path) + QStringLiteral(": unreadable"));
                continue;
            }
            int number = 0;
            while (!f.atEnd()) {
                const QString line = QString::fromUtf8(f.readLine());
                ++number;
                const QRegularExpressionMatch m = include.match(line);
                if (!m.hasMatch())
                    continue;
                const QString target = m.captured(1);
                if (target == folder || !floors.contains(target))
                    continue;
                if (floors.value(target) >= it.value())
                    found.append(QStringLiteral("%1:%2: %3 (floor %4) includes %5 (floor %6)")
                                     .arg(top.relativeFilePath(path))
                                     .arg(number)
                                     .arg(folder)
                                     .arg(it.value())
                                     .arg(target)
                                     .arg(floors.value(target)));
            }
        }
    }
    found.sort();
    return found;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestFloors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theCheckerFindsWhatRunsUp()
    {
        QTemporaryDir tree;
        const QString table = QStringLiteral("Floors:\n\n| Floor | Folders |\n|---|---|\n| 1 | `core` |\n"
                                             "| 2 | `drive`, `sharing` |\n| 3 | `runner` |\n\nAfter the table.\n");
        const QHash<QString, int> floors = readFloorTable(table);
        QCOMPARE(floors, (QHash<QString, int>{{QStringLiteral("core"), 1}, {QStringLiteral("drive"), 2},
                                              {QStringLiteral("sharing"), 2}, {QStringLiteral("runner"), 3}}));
        writeFile(tree.filePath(QStringLiteral("app/core/a.h")), "#include \"core/b.h\"\n#include <QString>\n");
        writeFile(tree.filePath(QStringLiteral("app/core/b.cpp")), "// #include \"drive/x.h\" in a comment\n"
                                                                    "#include \"drive/x.h\"\n");
        writeFile(tree.filePath(QStringLiteral("app/drive/x.h")), "#include \"core/a.h\"\n#include \"sharing/y.h\"\n");
        writeFile(tree.filePath(QStringLiteral("app/drive/qml/q.cpp")), "#include \"runner/r.h\"\n");
        writeFile(tree.filePath(QStringLiteral("app/sharing/y.h")), "#include \"drive/x.h\"\n#include \"x.h\"\n");
        writeFile(tree.filePath(QStringLiteral("app/assets/logo.svg")), "<svg/>");
        writeFile(tree.filePath(QStringLiteral("app/mount/m.cpp")), "#include \"core/a.h\"\n");
        writeFile(tree.filePath(QStringLiteral("runner/main.cpp")), "#include \"drive/x.h\"\n#include \"core/a.h\"\n");
        QCOMPARE(floorViolations(floors, tree.path()),
                 (QStringList{QStringLiteral("app/core/b.cpp:2: core (floor 1) includes drive (floor 2)"),
                              QStringLiteral("app/drive/qml/q.cpp:1: drive (floor 2) includes runner (floor 3)"),
                              QStringLiteral("app/drive/x.h:2: drive (floor 2) includes sharing (floor 2)"),
                              QStringLiteral("app/mount: a folder without a floor in the README's table"),
                              QStringLiteral("app/sharing/y.h:1: sharing (floor 2) includes drive (floor 2)")}));
        // A table that is not there, or a row that is not one, gives no floors at all.
        QVERIFY(readFloorTable(QStringLiteral("no table here")).isEmpty());
        QVERIFY(readFloorTable(QStringLiteral("| Floor | Folders |\n|---|---|\n| one | `core` |\n")).isEmpty());
    }

    void theTreeKeepsTheReadmesFloors()
    {
        QFile readme(QStringLiteral(ABRINAK_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
        const QHash<QString, int> floors = readFloorTable(QString::fromUtf8(readme.readAll()));
        // The table names the bottom and the top, and the drive as a folder above the transfers.
        QCOMPARE(floors.value(QStringLiteral("core")), 1);
        QVERIFY(floors.value(QStringLiteral("runner")) > floors.value(QStringLiteral("main")));
        QVERIFY(floors.value(QStringLiteral("mount")) > floors.value(QStringLiteral("drive")));
        const QStringList violations = floorViolations(floors, QStringLiteral(ABRINAK_SOURCE_DIR));
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestFloors)
#include "test_floors.moc"
