// The program's own parts in process: the command line, the hand-off message,
// the program's end of the shell channel and the instance lock.
#include "command_line.h"
#include "desktop/shell_channel.h"
#include "hand_off.h"
#include "program_shell.h"
#include "single_instance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

// Builds a framed message by hand: four bytes of tag and four bytes of text length, both
// big-endian, then the text. With "/a\n" the length field holds 3. The tests use it for tags and
// texts that handoff::encode() is not asked to make.
static QByteArray message(quint32 tag, const QByteArray &text)
{
    // The header may start uninitialized because the next two lines write all eight of its bytes.
    QByteArray m(8, Qt::Uninitialized);
    qToBigEndian<quint32>(tag, m.data());
    qToBigEndian<quint32>(quint32(text.size()), m.data() + 4);
    return m + text;
}

// The slots share nothing but the runtime folder. Each test that takes an instance lock uses an
// instance name of its own, so a lock or socket left by one cannot disturb another.
class TestRunnerParts : public QObject
{
    Q_OBJECT
    QTemporaryDir runtime;

private Q_SLOTS:
    // Qt Test runs this first and skips the tests if it fails. The variable has to be set before a
    // SingleInstance is built and before threads run, since changing the environment beside
    // running threads is a race.
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        // The XDG rules want a runtime folder that its owner alone can enter, which is mode 0700.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("uploads");
        QTest::addColumn<QStringList>("others");
        using L = QStringList;
        // "--x" closes the group, and the "1" after it stays with the app's arguments because no
        // new "--upload" has opened another group.
        QTest::newRow("group ends at an option") << L{"--upload", "C:\\a.txt", "C:\\b.txt", "--x", "1"}
                                                 << L{"C:\\a.txt", "C:\\b.txt"} << L{"--x", "1"};
        QTest::newRow("upload alone") << L{"--upload"} << L{} << L{};
        // "a" comes before a group is open and goes to the app. The second "--upload" is a marker,
        // not a path, so the uploads are "b" from the first group and then "c" and "d" from the
        // second.
        QTest::newRow("groups add up") << L{"a", "--upload", "b", "--upload", "c", "d"} << L{"b", "c", "d"} << L{"a"};
        QTest::newRow("no upload") << L{"--config", "x.yaml"} << L{} << L{"--config", "x.yaml"};
        // A single dash and "-x" are paths; "--" is two characters and ends the group.
        QTest::newRow("short dashes") << L{"--upload", "-", "-x", "--", "e"} << L{"-", "-x"} << L{"--", "e"};
        QTest::newRow("non-ASCII") << L{"--upload", "/home/کاربر/سند.pdf"} << L{"/home/کاربر/سند.pdf"} << L{};
        // 0xD800 must be followed by a low surrogate, and "x" is none, so the argument is not
        // valid UTF-16. It is expected to turn into an empty path that keeps its place, with "ok"
        // still second.
        QTest::newRow("lone surrogate becomes empty")
            << L{"--upload", QString(QChar(0xD800)) + "x", "ok"} << L{"", "ok"} << L{};
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, uploads);
        QFETCH(QStringList, others);
        const CommandLine line = splitCommandLine(arguments);
        QCOMPARE(line.uploadPaths, uploads);
        QCOMPARE(line.appArguments, others);
    }

    void handOffMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("paths");
        using S = handoff::Reader::State;
        using L = QStringList;
        QTest::newRow("paths in order") << handoff::encode({"/a b/c.txt", "/د.txt"}) << int(S::complete)
                                        << L{"/a b/c.txt", "/د.txt"};
        // Any name travels: line feeds, carriage returns and leading spaces included.
        QTest::newRow("line feed in a name") << handoff::encode({"/a\nb.txt", "\n", " /c\r"}) << int(S::complete)
                                             << L{"/a\nb.txt", "\n", " /c\r"};
        // The explicit length of 10 is needed, because without it the array would end at the first
        // NUL and hold just "/a". Two NULs in a row enclose an empty path, which is dropped, and
        // the line feed stays inside "/b\n/c" since this tag separates at NUL alone.
        QTest::newRow("separated by NUL") << message(handoff::anyPathTag, QByteArray("/a\0\0/b\n/c\0", 10))
                                          << int(S::complete) << L{"/a", "/b\n/c"};
        // This tag separates at line feeds. The last path counts although no line feed closes it.
        QTest::newRow("empty lines dropped") << message(handoff::tag, "\n/a\n\n\n/b") << int(S::complete) << L{"/a", "/b"};
        QTest::newRow("carriage return kept") << message(handoff::tag, "/a\r\n/b\r\n") << int(S::complete)
                                              << L{"/a\r", "/b\r"};
        QTest::newRow("no paths") << handoff::encode({}) << int(S::complete) << L{};
        // The bytes ff and fe cannot occur in UTF-8. The loss is limited to their own line: the
        // paths before and after it still arrive.
        QTest::newRow("invalid UTF-8 line dropped")
            << message(handoff::tag, QByteArray("/ok\n/bad\xff\xfe\n/also-ok\n")) << int(S::complete)
            << L{"/ok", "/also-ok"};
        // A line's leading byte-order mark is part of the name, never an empty path.
        QTest::newRow("byte-order mark kept")
            << message(handoff::tag, QByteArray("\xEF\xBB\xBF\n\xEF\xBB\xBF/a\n")) << int(S::complete)
            << L{QStringLiteral("\uFEFF"), QStringLiteral("\uFEFF/a")};
        // The text would make a good path list, so the empty result shows that the tag decides
        // before the text is looked at.
        QTest::newRow("other tag") << message(0x41420009, "/a\n") << int(S::otherTag) << L{};
        // The header announces two bytes more than arrive. The reader has to go on waiting and
        // must not offer the part it holds as a path.
        QTest::newRow("truncated") << handoff::encode({"/abc"}).chopped(2) << int(S::incomplete) << L{};
        // A header with no text behind it, announcing one byte more than the limit. The reader has
        // to refuse on these eight bytes; if it waited for the text, the state would be incomplete
        // instead of invalid.
        QByteArray huge(8, '\0');
        qToBigEndian<quint32>(handoff::tag, huge.data());
        qToBigEndian<quint32>(handoff::maxTextBytes + 1, huge.data() + 4);
        QTest::newRow("too long") << huge << int(S::invalid) << L{};
        // The three extra bytes lie beyond the announced length, so they must neither lengthen
        // "/a" nor add a path.
        QTest::newRow("bytes after the message unread") << handoff::encode({"/a"}) + "/b\n" << int(S::complete) << L{"/a"};
    }

    void handOffMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(QStringList, paths);
        // Byte by byte and at once: the result does not depend on how it arrives.
        handoff::Reader whole;
        QCOMPARE(int(whole.feed(bytes)), state);
        QCOMPARE(whole.paths(), paths);
        // The state is compared after the last byte, not in between. In the row with extra bytes,
        // the last three calls reach a reader that is already complete and must leave its state
        // and paths as they are.
        handoff::Reader split;
        for (char c : bytes)
            split.feed(QByteArray(1, c));
        QCOMPARE(int(split.state()), state);
        QCOMPARE(split.paths(), paths);
    }

    void channelBeforeAndAfterTheAppAsks()
    {
        ShellChannel channel;
        // "/own" stands for a path the program itself was started with; it has to come out ahead
        // of paths delivered later.
        ProgramShell shell(&channel, {"/own"});
        QList<QVariant> pushed;
        // Set before the first delivery, so that a push made too early would show up in `pushed`.
        channel.setAppHandler([&pushed](const QString &method, const QVariant &args) {
            if (method == QLatin1String("uploadFiles"))
                pushed.append(args);
            return ShellCallResult::success();
        });
        shell.deliver({"/early"});
        // An empty delivery adds nothing: the list taken below has exactly two entries.
        shell.deliver({});
        QVERIFY(pushed.isEmpty());
        // A call with an unknown name is answered but does not count as the app asking, so
        // appReady() is still false afterwards.
        QCOMPARE(channel.callProgram("other").status, ShellCallResult::Status::notImplemented);
        QVERIFY(!shell.appReady());

        // This call is the turning point. It returns what was waiting, empties the waiting list
        // and makes the program ready; a second call therefore gets an empty list and no path is
        // handed over twice.
        const ShellCallResult taken = channel.callProgram("takePendingUploads");
        QCOMPARE(taken.status, ShellCallResult::Status::success);
        QCOMPARE(taken.value.toList(), (QVariantList{"/own", "/early"}));
        QVERIFY(shell.appReady());
        QVERIFY(shell.pending().isEmpty());
        QCOMPARE(channel.callProgram("takePendingUploads").value.toList(), QVariantList{});

        // From here on a delivery goes straight to the app, as one uploadFiles call holding both
        // paths.
        shell.deliver({"/late1", "/late2"});
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed.first().toList(), (QVariantList{"/late1", "/late2"}));
    }

    void lockIsHeldAndHandOffArrives()
    {
        SingleInstance first(QStringLiteral("test.instance"));
        QVERIFY(first.acquire());
        QVERIFY(first.isListening());
        // This object lives in the same process as the first, so the lock has to hold between two
        // objects and not just between two processes.
        SingleInstance second(QStringLiteral("test.instance"));
        QVERIFY(!second.acquire());

        QSignalSpy received(&first, &SingleInstance::pathsReceived);
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        // The sender blocks; the receiver answers from its own thread's event loop.
        bool sent = false;
        // `sent` can be a plain bool because the thread writes it and this thread reads it after
        // isFinished() has turned true.
        std::unique_ptr<QThread> thread(QThread::create([&sent] {
            SingleInstance peer(QStringLiteral("test.instance"));
            sent = peer.handOff({"/x", "/y"}, {5, 20, 3000}) == SingleInstance::HandOff::delivered;
        }));
        thread->start();
        // The QTRY macros keep this thread's event loop turning. A plain thread->wait() here would
        // stall the receiver, and with it the sender that waits for its answer.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 5000);
        QVERIFY(sent);
        QCOMPARE(received.first().first().toStringList(), (QStringList{"/x", "/y"}));
        QCOMPARE(activated.size(), 1);
    }

    void handOffFindsNothing()
    {
        SingleInstance nobody(QStringLiteral("test.nobody"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(nobody.handOff({"/x"}, {3, 20, 1000}), SingleInstance::HandOff::noInstance);
        // The answer must not come at the first failure: handOff() has to spend at least 40 ms
        // looking before it reports that no instance is there.
        QVERIFY(clock.elapsed() >= 40);
    }

    void crowdOfLargeHandOffsIsAllTaken()
    {
        // 200 later starts at once, each with a message of a mebibyte: the instance reads
        // a few at a time and every sender waits for its turn; none is dropped.
        SingleInstance first(QStringLiteral("test.crowd"));
        QVERIFY(first.acquire());
        // Plain counters are enough, since the slot below runs in the thread of its context object
        // `this`. `delivered` is atomic because the sender threads raise it themselves.
        int received = 0;
        qsizetype paths = 0;
        connect(&first, &SingleInstance::pathsReceived, this, [&](const QStringList &p) {
            ++received;
            paths += p.size();
        });
        constexpr int senders = 200;
        // Each path is 1009 to 1011 characters long, from "/crowd/0/" to "/crowd/999/" plus 1000
        // letters. Together they make 1,010,890 characters, a little under a mebibyte.
        QStringList list;
        for (int k = 0; k < 1000; ++k)
            list.append(QStringLiteral("/crowd/%1/").arg(k) + QString(1000, QLatin1Char('x')));
        std::atomic_int delivered = 0;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < senders; ++i) {
            threads.emplace_back(QThread::create([&list, &delivered] {
                SingleInstance peer(QStringLiteral("test.crowd"));
                if (peer.handOff(list) == SingleInstance::HandOff::delivered)
                    ++delivered;
            }));
            threads.back()->start();
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(threads.begin(), threads.end(), [](const auto &t) { return t->isFinished(); }),
                                 120000);
        // What the senders were told must agree with what the instance took. The path total, 200
        // times 1000, would also reveal a message that arrived cut short.
        QCOMPARE(delivered.load(), senders);
        QCOMPARE(received, senders);
        QCOMPARE(paths, qsizetype(senders) * 1000);
    }

    void foreignMessagesAreIgnored()
    {
        SingleInstance first(QStringLiteral("test.foreign"));
        QVERIFY(first.acquire());
        QSignalSpy received(&first, &SingleInstance::pathsReceived);
        QLocalSocket socket;
        // Connects to the socket directly, as handOff() could not send a foreign tag.
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(message(0x12345678, "/a\n"));
        // Waiting for the instance to drop the connection puts the check below after the message
        // was dealt with; checked sooner, a count of zero would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(received.size(), 0);
    }
};

QTEST_MAIN(TestRunnerParts)
#include "test_runner_parts.moc"
