// The fixed console lines for the developer: exactly their text, no category prefix.
#include "core/console.h"
#include "notifications/local_notifications.h"
#include "notifications/notifications.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A Qt message handler is a plain function pointer and cannot carry state, so the lines are
// collected here.
QStringList captured;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // What the default handler would print for this message.
    captured.append(qFormatLogMessage(type, context, message));
}

/// Lines printed while `run` runs, as the console would show them.
template<class F>
QStringList linesOf(F run)
{
    // Lines left from an earlier call must not satisfy the next check.
    captured.clear();
    // The default pattern, whatever the environment sets.
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    run();
    // The earlier handler comes back as soon as run returns, so only what is printed during run is
    // captured. Work that finishes later has to be waited for inside run.
    qInstallMessageHandler(previous);
    return captured;
}

class Facility : public LocalNotifications
{
    Q_OBJECT
public:
    explicit Facility(bool fails)
        : _fails(fails)
    {
    }
    QCoro::Task<bool> isSupported() override
    {
        // Thrown inside a coroutine, the exception is kept in the task and rethrown where the task
        // is awaited. Its text ends up in the "unavailable: no bus" line.
        if (_fails)
            throw std::runtime_error("no bus");
        co_return true;
    }
    QCoro::Task<> initialize(LocalNotificationSettings) override { co_return; }
    void show(int, const QString &, const QString &, const QString &, NoticeKind) override {}
    void cancel(int) override {}

private:
    bool _fails;
};

} // namespace

class TestConsoleLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notificationsSetUp_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("line");
        QTest::newRow("ready") << false << QStringLiteral("Initializing local notifications...");
        QTest::newRow("unavailable") << true << QStringLiteral("Local notifications unavailable: no bus");
    }

    void notificationsSetUp()
    {
        QFETCH(bool, fails);
        QFETCH(QString, line);
        const QStringList lines = linesOf([&] {
            Notifications n(std::make_unique<Facility>(fails), nullptr, nullptr);
            QSignalSpy ready(&n, &Notifications::localReadyChanged);
            // This asks whether the check has ended, not how: localReady() is empty until then,
            // and a stored false also counts as ended. If it has ended already, no further signal
            // may come, so waiting would fail.
            if (!n.localReady())
                QVERIFY(ready.wait(5000));
        });
        // Other lines may be printed during setup, so the expected one only has to be among them,
        // as a whole line without a prefix.
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('|'))));
    }

    void updateCheckFailed()
    {
        const QStringList lines = linesOf([] { logUpdateCheckFailed(QStringLiteral("manifest unreadable")); });
        // Compares the whole list, so exactly one line is allowed. With a logging category named
        // a.b it would be captured as "a.b: Update check failed: ..." and fail.
        QCOMPARE(lines, QStringList{QStringLiteral("Update check failed: manifest unreadable")});
    }
};

QTEST_GUILESS_MAIN(TestConsoleLines)
#include "test_console_lines.moc"
