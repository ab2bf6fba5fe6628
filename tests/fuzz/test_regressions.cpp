// Inputs that once crashed a parser (found by bench/fuzz, kept under
// tests/data/fuzz/<target>/) and the fuzzers' seeds go through the same entry
// points again: the app's parsers in this process, the local backend's bodies
// to the real server, which must answer each one and stay up.
#include "app_targets.h"
#include "server_requests.h"
#include "support/support_signin.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <functional>

namespace {

using Entry = std::function<void(const QByteArray &)>;

// Each name doubles as the directory that keptInputs() reads, so a name changed here without its
// directory finds no inputs. The position in the list is what the rows of appParsers carry.
const QList<QPair<QString, Entry>> &appTargets()
{
    static const QList<QPair<QString, Entry>> targets{
        {QStringLiteral("entry_json"), fuzztargets::fuzzEntryJson},
        {QStringLiteral("bootstrap_answer"), fuzztargets::fuzzBootstrapAnswer},
        {QStringLiteral("localization_answer"), fuzztargets::fuzzLocalizationAnswer},
        {QStringLiteral("user_record"), fuzztargets::fuzzUserRecord},
        {QStringLiteral("queue_file"), fuzztargets::fuzzQueueFile},
        {QStringLiteral("upload_answer"), fuzztargets::fuzzUploadAnswer},
        {QStringLiteral("hand_off"), fuzztargets::fuzzHandOff},
        {QStringLiteral("update_manifest"), fuzztargets::fuzzUpdateManifest},
        {QStringLiteral("picture_thumbnail"), fuzztargets::fuzzPictureThumbnail},
        {QStringLiteral("picture_preview"), fuzztargets::fuzzPicturePreview},
        {QStringLiteral("text_preview"), fuzztargets::fuzzTextPreview},
    };
    return targets;
}

/// The kept inputs of a target, then its seeds (valid inputs, which must go
/// through as well).
QStringList keptInputs(const QString &target)
{
    // A root without a directory for this target adds nothing, as entryList() is then empty.
    // Sorting by name keeps the row order the same from run to run.
    QStringList out;
    for (const QString &root : {QStringLiteral(ABRINAK_TEST_DATA "/fuzz/"), QStringLiteral(ABRINAK_FUZZ_CORPUS "/")}) {
        QDir dir(root + target);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            out.append(dir.filePath(name));
    }
    return out;
}

QString rowName(const QString &target, const QString &path)
{
    // The middle part keeps files of the same name in the two roots apart: a.json gives
    // "entry_json/kept/a.json" and "entry_json/seed/a.json".
    const QString kind = path.startsWith(QLatin1String(ABRINAK_FUZZ_CORPUS)) ? QStringLiteral("seed") : QStringLiteral("kept");
    return target + QLatin1Char('/') + kind + QLatin1Char('/') + QFileInfo(path).fileName();
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened looks the same as an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Sends one raw request and waits for the answer's head (or the server closing).
QByteArray exchange(int port, const std::string &request)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    // An empty result means no connection or no answer, and fails the callers' test for the status
    // line.
    if (!s.waitForConnected(5000))
        return {};
    s.write(request.data(), qint64(request.size()));
    QByteArray in;
    QDeadlineTimer deadline(15000);
    // The whole buffer is searched after each read, so a blank line split over two reads is still
    // found. The body is not waited for.
    while (!in.contains("\r\n\r\n") && !deadline.hasExpired()) {
        // The time left can reach 0 after the loop's own test, so the wait is held to at least 1
        // ms. When the wait fails, whatever has arrived is still returned.
        if (!s.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        in += s.readAll();
    }
    return in;
}

} // namespace

class TestRegressions : public QObject
{
    Q_OBJECT
    TestServer server;
    // Filled by the first row of serverBodies and shared by the rows after it. An empty token also
    // marks that the backend has yet to be started.
    fuzzrequests::Ids ids;

private Q_SLOTS:
    void initTestCase() { fuzztargets::init(); }

    void appParsers_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        // A row holds the index, not the function. The list is static and const, so the index
        // finds the same target again in appParsers().
        for (int i = 0; i < appTargets().size(); ++i)
            for (const QString &path : keptInputs(appTargets().at(i).first))
                QTest::newRow(qPrintable(rowName(appTargets().at(i).first, path))) << i << path;
    }
    void appParsers()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        const QByteArray input = readAll(path);
        // Without this an unreadable file would pass as a run on no data.
        QVERIFY(!input.isEmpty());
        // There is no result to check: the row passes when the entry point returns, while a crash
        // ends the whole test process.
        appTargets().at(target).second(input);
    }

    void serverBodies_data()
    {
        QTest::addColumn<bool>("multipart");
        QTest::addColumn<QString>("path");
        for (const QString &path : keptInputs(QStringLiteral("server_json")))
            QTest::newRow(qPrintable(rowName(QStringLiteral("server_json"), path))) << false << path;
        for (const QString &path : keptInputs(QStringLiteral("server_multipart")))
            QTest::newRow(qPrintable(rowName(QStringLiteral("server_multipart"), path))) << true << path;
    }
    void serverBodies()
    {
        QFETCH(bool, multipart);
        QFETCH(QString, path);
        // Started here and not in initTestCase(), so running appParsers alone needs no backend.
        if (ids.token.empty()) {
            QVERIFY(server.start());
            AppHttpClient client(server.url(), QStringLiteral("v1"));
            testsupport::signIn(&client);
            ids.token = client.accessToken().value_or(QString()).toStdString();
            const Json me = awaitTask(client.post(QStringLiteral("folders"), Json{{"name", "fuzz"}, {"parentId", nullptr}}));
            ids.folder = me.at("folder").at("id").get<qint64>();
            // The folder's id serves as the file id too, so one created entry is enough for both.
            ids.file = ids.folder;
        }
        const QByteArray input = readAll(path);
        // Points into the buffer of input, which must outlive the building of the request.
        const auto *data = reinterpret_cast<const uint8_t *>(input.constData());
        const std::string request = multipart ? fuzzrequests::multipartRequest(data, size_t(input.size()), ids)
                                              : fuzzrequests::jsonRequest(data, size_t(input.size()), ids);
        QVERIFY(!request.empty());
        const QByteArray answer = exchange(server.port(), request);
        // An error status passes as well: a malformed body may be refused, but it must be
        // answered.
        QVERIFY2(answer.startsWith("HTTP/1.1 "), answer.left(200).constData());
        // Still up, and still answering others.
        QVERIFY(exchange(server.port(), fuzzrequests::request("GET", "remote-config/mobile", "application/json", "", {}))
                    .startsWith("HTTP/1.1 200"));
    }
};

QTEST_MAIN(TestRegressions)
#include "test_regressions.moc"
