// abrinak-cli against the real local backend: sign-in shared with the app,
// transfers that match their sources, refusals and usage errors by exit code.
#include "cli_rig.h"

#include "auth/auth_state.h"
#include "cli/cli_progress.h"
#include "core/registry.h"
#include "drive/offlined_entries.h"
#include "setup/app_setup.h"
#include "support/http_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>

// Drives the command line in process against one local backend and checks exit codes, printed text
// and the files left on disk. The slots run in the order they are declared and build on each
// other: the sign-in lives on in `secrets`, the uploaded `project` folder serves the listing,
// error and share tests, and `solo.txt` serves the trash, star, link and offline ones. A slot run
// alone or moved may therefore fail for want of that state. Tests that need odd answers start a
// second backend with its own configuration but keep the same secrets, so they are signed in there
// too.
class TestCli : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    // Sources, downloads and the extra configuration files go here, apart from `home`, so that
    // what a test writes doesn't mix with the storage folders.
    QTemporaryDir work;
    TestServer server;
    QString config;
    // Outlives the single runs, which is what carries a sign-in from one command to the next.
    // Whatever a test writes here, the following tests start with.
    MemorySecretStore secrets;

    // For runs against the main backend. Tests with another configuration call `runCliIn`
    // themselves and pass the same `secrets`.
    CliRun cli(QStringList arguments, const QByteArray &input = {})
    {
        return runCliIn(config, &secrets, std::move(arguments), input);
    }
    QString local(const QString &relative) const { return work.filePath(relative); }
    /// The names of a listing's lines, in order (the last column).
    static QStringList names(const QString &listing)
    {
        // Columns are parted by two spaces or more, so the text after the last pair is the name;
        // trimming drops the odd space left over from a wider gap. A name with a single space
        // stays whole, one with two in a row would be cut.
        QStringList out;
        for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out.append(line.section(QStringLiteral("  "), -1).trimmed());
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes first so that the runs that follow find their storage folders in the temporary
        // home and not in the real user's.
        useHome(home);
        QVERIFY(server.start());
        config = server.writeConfig();
    }

    void signInWithPasswordOrCodeSharedWithTheApp()
    {
        // Passwords reach the command through standard input, ended by a newline as if typed.
        const QByteArray password = QByteArray(TestServer::demoPassword) + '\n';
        CliRun r = cli({QStringLiteral("login"), QString::fromLatin1(TestServer::demoEmail)}, "wrong-password\n");
        QCOMPARE(r.code, CliExit::refused);
        QVERIFY(!r.err.trimmed().isEmpty());

        r = cli({QStringLiteral("login"), QString::fromLatin1(TestServer::demoEmail)}, password);
        QCOMPARE(r.code, CliExit::ok);
        QVERIFY(r.out.contains(QLatin1String(TestServer::demoEmail)));
        r = cli({QStringLiteral("whoami")});
        QCOMPARE(r.code, CliExit::ok);
        QVERIFY(r.out.startsWith(QLatin1String(TestServer::demoEmail)));

        // Signing out must empty the shared keychain: the next `whoami` is a new run with nothing
        // but that store to go by, and has to be refused with a hint to log in.
        QCOMPARE(cli({QStringLiteral("logout")}).code, CliExit::ok);
        r = cli({QStringLiteral("whoami")});
        QCOMPARE(r.code, CliExit::refused);
        QVERIFY(r.err.contains(QLatin1String("login")));

        // The code read from standard input, which is no terminal here.
        r = cli({QStringLiteral("login"), QStringLiteral("09121234567"), QStringLiteral("--code")},
                QByteArray(TestServer::otpCode) + '\n');
        QCOMPARE(r.code, CliExit::ok);
        QCOMPARE(cli({QStringLiteral("whoami")}).code, CliExit::ok);

        // The app started in the same folders with the same keychain starts signed in.
        Registry registry;
        AppSetupOptions o;
        o.configPath = config;
        // The wrapper only points at `secrets`, so the app can own and destroy its store while the
        // stored values remain for later runs.
        o.secrets = std::make_unique<SharedSecretStore>(&secrets);
        o.desktopNotifications = false;
        o.pushMessaging = false;
        awaitTask(setUpApp(registry, std::move(o)));
        QVERIFY(registry.get<AuthState>()->hasUser());
        // The last sign-in was by phone number and code, yet the e-mail is the demo account's:
        // both ways lead to the same account, and the app took it from the keychain without
        // asking.
        QCOMPARE(registry.get<AuthState>()->user()->email.value_or(QString()), QLatin1String(TestServer::demoEmail));
    }

    void putFolderThenListAndGetIt()
    {
        QVERIFY(QDir().mkpath(local(QStringLiteral("project/notes"))));
        // The sizes cover different cases: 3 MiB and 17 bytes doesn't end on a block boundary,
        // `c.md` below is empty and must still arrive as a file, and the seeds give the files
        // different contents.
        writeFile(local(QStringLiteral("project/a.bin")), 3 * 1024 * 1024 + 17, 1);
        writeFile(local(QStringLiteral("project/b.txt")), 1000, 2);
        writeFile(local(QStringLiteral("project/notes/c.md")), 0, 3);
        writeFile(local(QStringLiteral("project/notes/d.md")), 4096, 4);
        CliRun r = cli({QStringLiteral("put"), local(QStringLiteral("project"))});
        QCOMPARE(r.code, CliExit::ok);
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out)); // no terminal: no progress bar

        r = cli({QStringLiteral("ls"), QStringLiteral("project")});
        QCOMPARE(r.code, CliExit::ok);
        // The folder comes before the files although "n" sorts after "a" and "b", and it carries a
        // slash. The comparison is exact, so an extra entry fails it too.
        QCOMPARE(names(r.out), (QStringList{QStringLiteral("notes/"), QStringLiteral("a.bin"), QStringLiteral("b.txt")}));
        r = cli({QStringLiteral("ls"), QStringLiteral("/project/notes/")});
        // A leading and a trailing slash make no difference to the path.
        QCOMPARE(names(r.out), (QStringList{QStringLiteral("c.md"), QStringLiteral("d.md")}));
        // Aligned columns: every line starts its name at the same place.
        const QStringList lines = cli({QStringLiteral("ls"), QStringLiteral("project")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.at(1).indexOf(QLatin1String("a.bin")), lines.at(2).indexOf(QLatin1String("b.txt")));
        QVERIFY(lines.at(1).contains(QLatin1String("3.0 MB")));

        r = cli({QStringLiteral("get"), QStringLiteral("project"), QStringLiteral("-o"), local(QStringLiteral("down"))});
        QCOMPARE(r.code, CliExit::ok);
        for (const char *file : {"a.bin", "b.txt", "notes/c.md", "notes/d.md"}) {
            const QString name = QString::fromLatin1(file);
            // `sha256Of` gives an empty result for a file it can't open. The sources exist, so a
            // missing download shows up as a mismatch rather than as two equal blanks.
            QCOMPARE(sha256Of(local(QStringLiteral("down/project/") + name)), sha256Of(local(QStringLiteral("project/") + name)));
        }

        // Run again, what is there already counts as done; a different local file is
        // neither taken for the download nor overwritten.
        QCOMPARE(cli({QStringLiteral("get"), QStringLiteral("project"), QStringLiteral("-o"), local(QStringLiteral("down"))}).code,
                 CliExit::ok);
        // Ten other bytes take the place of the 1000 downloaded ones, so the next `get` meets a
        // file of the right name with the wrong contents.
        writeFile(local(QStringLiteral("down/project/b.txt")), 10, 7);
        r = cli({QStringLiteral("get"), QStringLiteral("project"), QStringLiteral("-o"), local(QStringLiteral("down"))});
        QCOMPARE(r.code, CliExit::refused);
        QVERIFY(r.err.contains(local(QStringLiteral("down/project/b.txt"))));
        // Still 10 and not 1000: the refusal left the local file alone.
        QCOMPARE(QFileInfo(local(QStringLiteral("down/project/b.txt"))).size(), 10);
    }

    void putSkipsWhatIsNotARegularFile()
    {
        // A FIFO would hang the upload, /dev/zero never end, a /proc file read empty:
        // none is read, each is named, and the exit code says something was left out.
        QVERIFY(QDir().mkpath(local(QStringLiteral("odd"))));
        const QString pipe = local(QStringLiteral("odd/pipe"));
        // `mkfifo` is a plain C call and wants the path in the file system's encoding, hence
        // `encodeName`.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        writeFile(local(QStringLiteral("odd/ok.txt")), 10, 5);
        // Paths named directly on the command line; the pipe inside a folder that is being
        // uploaded is tried further down.
        CliRun r = cli({QStringLiteral("put"), pipe, QStringLiteral("/dev/zero"), QStringLiteral("/proc/self/environ")});
        QCOMPARE(r.code, CliExit::refused);
        for (const QString &path : {pipe, QStringLiteral("/dev/zero"), QStringLiteral("/proc/self/environ")})
            QVERIFY2(r.err.contains(QStringLiteral("Skipped %1: not a regular file or folder.").arg(path)), qPrintable(r.err));
        // The refusal alone wouldn't show that nothing was created, so the root is listed to see
        // that no empty entry was left under these names.
        const QStringList root = names(cli({QStringLiteral("ls")}).out);
        for (const char *name : {"pipe", "zero", "environ"})
            QVERIFY(!root.contains(QString::fromLatin1(name)));

        r = cli({QStringLiteral("put"), local(QStringLiteral("odd"))});
        QCOMPARE(r.code, CliExit::refused);
        QVERIFY(r.err.contains(pipe));
        // One odd file doesn't stop the rest of its folder: `ok.txt` is uploaded although the exit
        // code is `refused`.
        QCOMPARE(names(cli({QStringLiteral("ls"), QStringLiteral("odd")}).out), QStringList{QStringLiteral("ok.txt")});
    }

    void jsonLinesAreTheBackendsRecords()
    {
        const CliRun r = cli({QStringLiteral("ls"), QStringLiteral("project"), QStringLiteral("--json")});
        QCOMPARE(r.code, CliExit::ok);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One object to a line: `notes`, `a.bin` and `b.txt` from the folder uploaded earlier.
        // This has to run before a second `b.txt` is put there.
        QCOMPARE(lines.size(), 3);
        for (const QString &line : lines) {
            const Json j = parseJson(line.toUtf8());
            QVERIFY(j.is_object());
            QVERIFY(j.contains("id") && j.contains("hash") && j.contains("file_size"));
        }
        QCOMPARE(parseJson(lines.first().toUtf8())["name"].get<std::string>(), std::string("notes"));
        const Json usage = parseJson(cli({QStringLiteral("usage"), QStringLiteral("--json")}).out.toUtf8());
        QVERIFY(usage.contains("used") && usage.contains("available"));
    }

    void jsonLinesEscapeWhatATerminalWouldRead()
    {
        // A backend whose listing names an entry with a C1 control (U+009B is CSI to a
        // terminal), DEL and a direction override; the signed-in record and token are
        // the ones of the tests above.
        const std::string hostile = "a\u009b2J\u007fb\u202etxt.exe";
        // Answers listings whatever token comes with them, so the sign-in made at the other
        // backend will do here. The lambda holds `hostile` by reference, which is fine as both
        // live until the end of the test.
        HttpFixture backend([&](const FixtureRequest &r) {
            if (!r.path().contains(QLatin1String("file-entries")))
                return FixtureResponse{404, "{}"};
            Json entry = {{"id", 9}, {"name", hostile}, {"type", "text"}, {"file_size", 1}, {"hash", "h9"}};
            // Page 1 of 1 with a total of 1, so the listing is complete with this answer.
            Json page = {{"data", Json::array({entry})}, {"current_page", 1}, {"last_page", 1}, {"per_page", 50},
                         {"total", 1}};
            return FixtureResponse{200, dumpJson(page)};
        });
        const QString path = work.filePath(QStringLiteral("hostile-config.yaml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("backend_url: %1\n").arg(backend.url()).toUtf8());
        f.close();
        const CliRun r = runCliIn(path, &secrets, {QStringLiteral("ls"), QStringLiteral("--json")});
        QCOMPARE(r.code, CliExit::ok);
        const QByteArray out = r.out.toUtf8();
        // The three characters as UTF-8 bytes: U+009B is C2 9B, DEL is the single byte 7F and
        // U+202E is E2 80 AE. None may appear raw in the output.
        QVERIFY2(!out.contains("\xc2\x9b") && !out.contains('\x7f') && !out.contains("\xe2\x80\xae"), out.constData());
        QVERIFY(out.contains("a\\u009b2J\\u007fb\\u202etxt.exe"));
        // Still the backend's record: a JSON reader gets the name back as it was.
        QCOMPARE(parseJson(out.trimmed())["name"].get<std::string>(), hostile);
    }

    void lsStreamsAListingThatClaimsABillionPages()
    {
        // Every page says there are a billion; the 41st is empty. The pages are printed
        // in order, each asked for once, and the listing ends where the entries do.
        HttpFixture backend([&](const FixtureRequest &r) {
            if (!r.path().contains(QLatin1String("file-entries")))
                return FixtureResponse{404, "{}"};
            // A request without a page number counts as the first page.
            int page = 1;
            for (const auto &[k, v] : r.queryItems())
                if (k == QLatin1String("page"))
                    page = v.toInt();
            Json data = Json::array();
            // Pages 1 to 40 get 250 entries each; from 41 on the loop body doesn't run and `data`
            // stays an empty array, the only sign that the listing is over.
            for (int i = 0; page <= 40 && i < 250; ++i) {
                // Numbers run on across pages: page 1 holds 0 to 249, page 40 holds 9750 to 9999.
                // The name pads them to five digits, so 7 becomes "e00007" and every name is
                // equally long. Sizes grow with the number and every seventh type differs, which
                // gives the columns something uneven to align.
                const int n = (page - 1) * 250 + i;
                data.push_back({{"id", n + 1}, {"name", QStringLiteral("e%1").arg(n, 5, 10, QLatin1Char('0')).toStdString()},
                                {"type", n % 7 ? "text" : "spreadsheet"}, {"file_size", n * 997}, {"hash", "h"},
                                {"created_at", "2024-01-01T10:00:00.000000Z"}, {"updated_at", "2024-01-02T10:00:00.000000Z"},
                                {"path", std::to_string(n + 1)}, {"file_name", "f"}, {"parent_id", nullptr},
                                {"extension", "txt"}, {"mime", "text/plain"}});
            }
            // The total is a billion pages of 250 and doesn't fit in 32 bits, so a reader that
            // stores it in an `int`, or reserves room for it, would be caught here.
            const Json body = {{"data", data}, {"current_page", page}, {"last_page", 1000000000}, {"per_page", 250},
                               {"total", 250000000000}};
            return FixtureResponse{200, dumpJson(body)};
        });
        const QString path = work.filePath(QStringLiteral("billion-config.yaml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("backend_url: %1\n").arg(backend.url()).toUtf8());
        f.close();
        const CliRun r = runCliIn(path, &secrets, {QStringLiteral("ls")});
        QVERIFY2(r.code == CliExit::ok, qPrintable(r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // 10000 lines, the entries really sent, whatever the totals claimed.
        QCOMPARE(lines.size(), 40 * 250);
        // Checks eleven lines, 0, 997 and so on to 9970. The step is no multiple of 250, so they
        // fall at different places within their pages, and a page printed out of turn would shift
        // the numbers.
        for (int n = 0; n < lines.size(); n += 997)
            QVERIFY2(lines.at(n).endsWith(QStringLiteral("e%1").arg(n, 5, 10, QLatin1Char('0'))), qPrintable(lines.at(n)));
        // Lines of different pages line up.
        QCOMPARE(lines.first().indexOf(QLatin1String("e00000")), lines.last().indexOf(QLatin1String("e09999")));
        // Gathers the page numbers from the requests the fixture recorded; meeting one a second
        // time fails at once.
        QSet<QString> asked;
        for (const FixtureRequest &q : backend.requests())
            for (const auto &[k, v] : q.queryItems())
                if (k == QLatin1String("page")) {
                    QVERIFY2(!asked.contains(v), "each page once");
                    asked.insert(v);
                }
        // Page 41 has to be asked for, since page 40 is full and still claims more to come.
        QVERIFY(asked.contains(QStringLiteral("41")));
        // At most 49 different pages: the 41 needed and room for eight more requested before the
        // empty one was noticed.
        QVERIFY2(asked.size() <= 41 + 2 * 4, "no more than a few pages past the end");
    }

    void refusalsCarryTheBackendsMessage()
    {
        // A folder can't move into its own subfolder. The backend's sentence must come out word
        // for word and alone; only the line end is trimmed.
        CliRun r = cli({QStringLiteral("mv"), QStringLiteral("project"), QStringLiteral("project/notes")});
        QCOMPARE(r.code, CliExit::refused);
        QCOMPARE(r.err.trimmed(), QStringLiteral("امکان انتقال پوشه به داخل خودش یا زیرپوشه هایش وجود ندارد."));

        // The same name twice: an error listing both ids.
        QCOMPARE(cli({QStringLiteral("put"), local(QStringLiteral("project/b.txt")), QStringLiteral("--to"),
                      QStringLiteral("project")}).code,
                 CliExit::ok);
        // With two files of that name in the folder the path no longer picks one, and the command
        // has to refuse instead of choosing.
        r = cli({QStringLiteral("get"), QStringLiteral("project/b.txt"), QStringLiteral("-o"), local(QStringLiteral("x"))});
        QCOMPARE(r.code, CliExit::refused);
        QVERIFY(r.err.contains(QLatin1String("ambiguous")));
        const QStringList candidates = cli({QStringLiteral("ls"), QStringLiteral("project"), QStringLiteral("--json")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The ids come from the backend's own listing and are looked up in the error text.
        // Counting them keeps the loop from passing when no line matched at all.
        int listed = 0;
        for (const QString &line : candidates) {
            const Json j = parseJson(line.toUtf8());
            if (j["name"] == "b.txt") {
                QVERIFY(r.err.contains(QString::number(j["id"].get<qint64>())));
                ++listed;
            }
        }
        QCOMPARE(listed, 2);
    }

    // Each row becomes one run of `usageErrors`. In the last two the entry exists and only the
    // option's value is wrong, so the error can't be blamed on a missing file.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frob")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("ls"), QStringLiteral("--bogus")};
        QTest::newRow("missing argument") << QStringList{QStringLiteral("mkdir")};
        QTest::newRow("missing value") << QStringList{QStringLiteral("ls"), QStringLiteral("--search")};
        QTest::newRow("bad level") << QStringList{QStringLiteral("share"), QStringLiteral("project"),
                                                  QStringLiteral("a@b.test"), QStringLiteral("--level"),
                                                  QStringLiteral("owner")};
        QTest::newRow("bad date") << QStringList{QStringLiteral("link"), QStringLiteral("project"),
                                                 QStringLiteral("--expires"), QStringLiteral("soon")};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const CliRun r = cli(arguments);
        QCOMPARE(r.code, CliExit::usage);
        QVERIFY(!r.err.isEmpty());
        // Errors go to the error stream alone, so a script that reads the output gets nothing it
        // could take for a result.
        QVERIFY(r.out.isEmpty());
    }

    void aMissingConfigurationIsAUsageError()
    {
        // The file was never written; the message has to name it so that the user sees which path
        // was tried.
        const CliRun r = runCliIn(local(QStringLiteral("none.yaml")), &secrets, {QStringLiteral("whoami")});
        QCOMPARE(r.code, CliExit::usage);
        QVERIFY(r.err.contains(QLatin1String("none.yaml")));
    }

    void helpForEveryCommand()
    {
        // `--help` must win over the command's own work and its checks: `mkdir` without an
        // argument is a usage error otherwise, and `logout` run for real would cost the later
        // tests their sign-in.
        for (const char *name : {"login", "logout", "whoami", "ls", "get", "put", "mkdir", "mv", "cp", "rm",
                                       "restore", "star", "unstar", "usage", "share", "link"}) {
            const QString command = QString::fromLatin1(name);
            const CliRun r = cli({command, QStringLiteral("--help")});
            QCOMPARE(r.code, CliExit::ok);
            QVERIFY2(r.out.startsWith(QStringLiteral("Usage: abrinak-cli ") + command), qPrintable(r.out));
        }
    }

    void noConnectionAndAnExpiredSignIn()
    {
        // A port nothing listens on.
        QTcpServer probe;
        // Listening without a port number lets the system choose a free one. It has to be read
        // before `close`, because a closed server reports port 0.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        const QString dead = local(QStringLiteral("dead.yaml"));
        QFile f(dead);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("backend_url: http://127.0.0.1:%1\n").arg(port).toUtf8());
        f.close();
        CliRun r = runCliIn(dead, &secrets, {QStringLiteral("ls")});
        QCOMPARE(r.code, CliExit::noConnection);
        // Signing in has its own path to the backend, so it is tried as well: an unreachable
        // server must not be reported as a wrong password.
        r = runCliIn(dead, &secrets, {QStringLiteral("login"), QString::fromLatin1(TestServer::demoEmail)}, "x\n");
        QCOMPARE(r.code, CliExit::noConnection);

        // Kept so that the real token can be put back after the broken one has been tried; the
        // tests below need the sign-in.
        const QString token = secrets.contents().value(QString::fromLatin1(AuthState::tokenKey));
        awaitTask(secrets.write(QString::fromLatin1(AuthState::tokenKey), QStringLiteral("no-longer-valid")));
        r = cli({QStringLiteral("ls")});
        QCOMPARE(r.code, CliExit::refused);
        QVERIFY(r.err.contains(QLatin1String("run \"abrinak-cli login\" again")));
        awaitTask(secrets.write(QString::fromLatin1(AuthState::tokenKey), token));
        QCOMPARE(cli({QStringLiteral("whoami")}).code, CliExit::ok);
    }

    void removeToTheTrashThenRestore()
    {
        // This file stays at the root after the test and is what the star, link and offline tests
        // work on.
        writeFile(local(QStringLiteral("solo.txt")), 10, 5);
        QCOMPARE(cli({QStringLiteral("put"), local(QStringLiteral("solo.txt"))}).code, CliExit::ok);
        QVERIFY(names(cli({QStringLiteral("ls")}).out).contains(QStringLiteral("solo.txt")));
        QCOMPARE(cli({QStringLiteral("rm"), QStringLiteral("solo.txt")}).code, CliExit::ok);
        QVERIFY(!names(cli({QStringLiteral("ls")}).out).contains(QStringLiteral("solo.txt")));
        QVERIFY(names(cli({QStringLiteral("ls"), QStringLiteral("--trash")}).out).contains(QStringLiteral("solo.txt")));
        QCOMPARE(cli({QStringLiteral("restore"), QStringLiteral("solo.txt")}).code, CliExit::ok);
        QVERIFY(names(cli({QStringLiteral("ls")}).out).contains(QStringLiteral("solo.txt")));
        // Restoring moves the entry: it is back in the root and gone from the trash, not present
        // in both.
        QVERIFY(!names(cli({QStringLiteral("ls"), QStringLiteral("--trash")}).out).contains(QStringLiteral("solo.txt")));
    }

    void starCopyAndLink()
    {
        QCOMPARE(cli({QStringLiteral("star"), QStringLiteral("solo.txt")}).code, CliExit::ok);
        QVERIFY(names(cli({QStringLiteral("ls"), QStringLiteral("--starred")}).out).contains(QStringLiteral("solo.txt")));
        QCOMPARE(cli({QStringLiteral("unstar"), QStringLiteral("solo.txt")}).code, CliExit::ok);
        QVERIFY(!names(cli({QStringLiteral("ls"), QStringLiteral("--starred")}).out).contains(QStringLiteral("solo.txt")));

        QCOMPARE(cli({QStringLiteral("cp"), QStringLiteral("solo.txt"), QStringLiteral("project/notes")}).code, CliExit::ok);
        QVERIFY(names(cli({QStringLiteral("ls"), QStringLiteral("project/notes")}).out).contains(QStringLiteral("solo.txt")));
        // The original is still at the root, which tells a copy from a move. From here on two
        // entries are called `solo.txt`.
        QVERIFY(names(cli({QStringLiteral("ls")}).out).contains(QStringLiteral("solo.txt")));

        CliRun r = cli({QStringLiteral("link"), QStringLiteral("solo.txt"), QStringLiteral("--expires"),
                        QStringLiteral("2030-01-31"), QStringLiteral("--password")},
                       "link-secret\n");
        QCOMPARE(r.code, CliExit::ok);
        QVERIFY2(r.out.startsWith(server.url() + QStringLiteral("/drive/s/")), qPrintable(r.out));
        // Asked again without options, the command reports the link as it stands, so the expiry
        // set by the first call can be read back.
        r = cli({QStringLiteral("link"), QStringLiteral("solo.txt"), QStringLiteral("--json")});
        const Json link = parseJson(r.out.toUtf8());
        // The end of that day in local time, in UTC.
        const std::string expires = link["expires_at"].get<std::string>();
        // Either date can be right, depending on the time zone of the machine. The end of 31
        // January is about 20:30 UTC on the same day at UTC+3:30, but about 05:00 UTC on 1
        // February at UTC-5.
        QVERIFY2(expires.starts_with("2030-01-31") || expires.starts_with("2030-02-01"), expires.c_str());
        QVERIFY(r.out.startsWith(QLatin1Char('{')));
        // The password was given on standard input and must not be printed back.
        QVERIFY(!r.out.contains(QLatin1String("link-secret")));
    }

    void offlineListingIsTheAppsOfflineStore()
    {
        // The app keeps solo.txt offline; the command line lists what the app keeps.
        const Json record = parseJson(cli({QStringLiteral("ls"), QStringLiteral("--search"), QStringLiteral("solo"),
                                           QStringLiteral("--json")})
                                          .out.section(QLatin1Char('\n'), 0, 0)
                                          .toUtf8());
        // The search can match the file and its copy in `project/notes`; the first line is taken,
        // and either serves because the names are equal.
        QVERIFY(record.is_object());
        {
            // The inner scope ends the app before the command line runs, so the listing below has
            // to come from what was saved on disk and not from a live object.
            Registry registry;
            AppSetupOptions o;
            o.configPath = config;
            o.secrets = std::make_unique<SharedSecretStore>(&secrets);
            o.desktopNotifications = false;
            o.pushMessaging = false;
            awaitTask(setUpApp(registry, std::move(o)));
            auto entry = std::make_shared<FileEntry>(FileEntry::fromJson(record));
            awaitTask(registry.get<OfflinedEntries>()->offline({entry}));
            QVERIFY(registry.get<OfflinedEntries>()->isOfflined(entry->id));
        }
        const CliRun r = cli({QStringLiteral("ls"), QStringLiteral("--offline")});
        QCOMPARE(r.code, CliExit::ok);
        QCOMPARE(names(r.out), QStringList{QStringLiteral("solo.txt")});
    }

    void shareThenTheOtherAccountSeesIt()
    {
        CliRun r = cli({QStringLiteral("share"), QStringLiteral("project"), QStringLiteral("sara@abrinak.test"),
                        QStringLiteral("--level"), QStringLiteral("view")});
        QCOMPARE(r.code, CliExit::ok);
        const QByteArray password = QByteArray(TestServer::demoPassword) + '\n';
        // Signs in over the demo account without signing out first; the new token takes the old
        // one's place in the keychain. The same password serves both accounts.
        QCOMPARE(cli({QStringLiteral("login"), QStringLiteral("sara@abrinak.test")}, password).code, CliExit::ok);
        QCOMPARE(names(cli({QStringLiteral("ls"), QStringLiteral("--shared")}).out), QStringList{QStringLiteral("project/")});
        // Back to the demo account, so that a test added below doesn't run as the other person.
        QCOMPARE(cli({QStringLiteral("login"), QString::fromLatin1(TestServer::demoEmail)}, password).code, CliExit::ok);
    }

    void interruptedGetResumes()
    {
        // A backend of its own, told to cut downloads after 1 MiB (1 << 20 bytes), well short of
        // the file of 4 MiB and 5 bytes. Signing in here replaces the main backend's token in
        // `secrets`, so a later test that uses `server` has to sign in again.
        TestServer dropping({QStringLiteral("--drop-after-bytes"), QString::number(1 << 20)});
        QVERIFY(dropping.start());
        const QString cfg = dropping.writeConfig();
        const QByteArray password = QByteArray(TestServer::demoPassword) + '\n';
        QCOMPARE(runCliIn(cfg, &secrets, {QStringLiteral("login"), QString::fromLatin1(TestServer::demoEmail)}, password).code,
                 CliExit::ok);
        const QString source = local(QStringLiteral("big.bin"));
        writeFile(source, 4 * 1024 * 1024 + 5, 9);
        const QString into = local(QStringLiteral("resumed"));
        QVERIFY(QDir().mkpath(into));
        const QStringList get{QStringLiteral("get"), QStringLiteral("big.bin"), QStringLiteral("-o"), into};
        // The server cuts each stored file short once. When the cut comes before
        // the client has read the answer's first bytes (a loaded machine), Qt's
        // HTTP layer sends the request again on its own and the whole file
        // arrives: a correct download, but no interrupted one. Another upload is
        // another stored file, cut again.
        CliRun r;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QCOMPARE(runCliIn(cfg, &secrets, {QStringLiteral("put"), source}).code, CliExit::ok);
            r = runCliIn(cfg, &secrets, get);
            if (r.code != CliExit::ok)
                break;
            // Both copies must go before the next attempt. A finished local file would count as
            // done and nothing would be fetched, and a second `big.bin` on the backend would make
            // the name ambiguous.
            QVERIFY(QFile::remove(into + QStringLiteral("/big.bin")));
            QCOMPARE(runCliIn(cfg, &secrets, {QStringLiteral("rm"), QStringLiteral("big.bin"), QStringLiteral("--forever")}).code, CliExit::ok);
        }
        // If all five attempts came through whole, `r` is still `ok` and the test fails here
        // instead of checking a resume that never took place.
        QCOMPARE(r.code, CliExit::refused);
        QVERIFY(r.err.contains(QLatin1String("resume")));
        // A missing file has size 0, so the lower bound also shows that the partial file exists.
        const qint64 kept = QFileInfo(into + QStringLiteral("/big.bin.partial")).size();
        QVERIFY2(kept > 0 && kept < 4 * 1024 * 1024, qPrintable(QString::number(kept)));
        QVERIFY(!QFileInfo::exists(into + QStringLiteral("/big.bin")));

        // A mark in the kept bytes shows that the second run continued the file
        // rather than fetching it again.
        QFile partial(into + QStringLiteral("/big.bin.partial"));
        QVERIFY(partial.open(QIODevice::ReadWrite));
        QByteArray first = partial.read(1);
        // Inverting all bits is certain to change the byte. With seed 9 the file starts with 9,
        // which becomes 0xF6.
        first[0] = char(~first[0]);
        // Reading moved the position to 1; without going back the mark would land on the second
        // byte.
        partial.seek(0);
        partial.write(first);
        partial.close();

        r = runCliIn(cfg, &secrets, get);
        QCOMPARE(r.code, CliExit::ok);
        QVERIFY(!QFileInfo::exists(into + QStringLiteral("/big.bin.partial")));
        QFile got(into + QStringLiteral("/big.bin")), sent(source);
        QVERIFY(got.open(QIODevice::ReadOnly) && sent.open(QIODevice::ReadOnly));
        QByteArray gotBytes = got.readAll();
        QCOMPARE(gotBytes.size(), sent.size());
        // The mark is still there, so the start of the file was not downloaded again. It is then
        // inverted back, and the remaining bytes must match the source, including those around the
        // point where the download was cut.
        QCOMPARE(gotBytes.at(0), first.at(0));
        gotBytes[0] = char(~gotBytes[0]);
        QVERIFY(gotBytes == sent.readAll());
    }

    void progressLine()
    {
        // The arguments are bytes done, bytes in all, bytes per second and the width of the bar.
        // 50 of 100 fills five of ten places, and the other 50 bytes at 10 a second take 5
        // seconds. A finished transfer shows no time left, and 2048 prints as 2.0 KB because a KB
        // is 1024 bytes here.
        QCOMPARE(CliProgress::line(50, 100, 10, 10), QStringLiteral("[#####-----]  50%  10 B/s  0:05 left"));
        QCOMPARE(CliProgress::line(100, 100, 2048, 4), QStringLiteral("[####] 100%  2.0 KB/s"));
    }
};

// Runs with a `QCoreApplication`, so no display is needed; the event loop it provides is enough
// for the awaited tasks.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
