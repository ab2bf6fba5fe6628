// The confirmation dialog's answer as C++ callers await it, and the overlay
// handle as C++ callers wait on it.
#include "core/dialogs.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Drives the shared Dialogs and LoadingDialog instances from C++, with zero-delay timers playing
// the user while a coroutine is being waited for. Showing a confirmation or a snack bar hands out
// a number, and an answer counts only if it carries the number of the one now open. The slots work
// on the same instances, so each ends with its dialog, bar or inset cleared for the next.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestDialogsState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void confirmationResult_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("confirm button") << true << true;
        QTest::newRow("cancel or dismissed") << false << false;
    }
    void confirmationResult()
    {
        QFETCH(bool, confirmed);
        QFETCH(bool, hasValue);
        Dialogs *d = Dialogs::instance();
        // A QCoro task runs up to its first suspension before the call returns, so the id and
        // title can be read at once.
        auto task = d->showConfirmationDialog(QStringLiteral("حذف"), QStringLiteral("پیام"), QStringLiteral("حذف"));
        const int id = d->confirmationId();
        QVERIFY(id != 0);
        QCOMPARE(d->confirmationTitle(), QStringLiteral("حذف"));
        // An answer to another dialog does not end this one.
        d->answerConfirmation(id + 1000, true);
        QCOMPARE(d->confirmationId(), id);
        // Queued before waitFor(), whose local event loop fires the timer; nothing after that call
        // runs until the dialog is answered.
        QTimer::singleShot(0, d, [d, id, confirmed] { d->answerConfirmation(id, confirmed); });
        const std::optional<bool> result = QCoro::waitFor(task);
        QCOMPARE(result.has_value(), hasValue);
        // A refusal arrives as an empty optional, not as false, so only the confirmed row has a
        // value to read.
        if (hasValue)
            QCOMPARE(*result, true);
        QCOMPARE(d->confirmationId(), 0);
    }

    void handleCompletesOnHide()
    {
        LoadingDialog *l = LoadingDialog::instance();
        LoadingHandle *h = l->show();
        QVERIFY(!h->isCompleted());
        bool done = false;
        // The handle and flag are parameters because a coroutine keeps copies of its parameters
        // but not of a lambda's captures. The flag is still a reference, so done has to outlive
        // the task.
        auto waiter = [](LoadingHandle *handle, bool &flag) -> QCoro::Task<> {
            co_await handle->wait();
            flag = true;
        };
        auto task = waiter(h, done);
        QTimer::singleShot(0, l, [l] { l->hide(); });
        QCoro::waitFor(task);
        QVERIFY(done);
        QVERIFY(!l->showing());
    }

    void snackActionRunsOnceForItsOwnBar()
    {
        Dialogs *d = Dialogs::instance();
        int runs = 0;
        const int first = d->showSnackBar(QStringLiteral("حذف شد"), QStringLiteral("بازگردانی"), [&runs] { ++runs; });
        const int second = d->showSnackBar(QStringLiteral("دومی"));
        d->snackActionTriggered(first); // the replaced bar's action is gone
        QCOMPARE(runs, 0);
        QVERIFY(d->snackVisible());
        QCOMPARE(d->snackSerial(), second);
        const int third = d->showSnackBar(QStringLiteral("سومی"), QStringLiteral("مشاهده"), [&runs] { ++runs; });
        d->snackActionTriggered(third);
        d->snackActionTriggered(third);
        QCOMPARE(runs, 1);
        QVERIFY(!d->snackVisible());
    }

    // Two picker levels keep their bar while they show; the room left is the
    // tallest, and a level that goes (hidden or destroyed) gives its bar up.
    void snackKeepsAboveTheTallestBottomBar()
    {
        Dialogs *d = Dialogs::instance();
        QSignalSpy changed(d, &Dialogs::snackBottomInsetChanged);
        // On the heap so that the test can destroy it while its bar of 60 still counts.
        auto lower = std::make_unique<QObject>();
        QObject upper;
        d->setSnackBottomBar(lower.get(), 60);
        d->setSnackBottomBar(&upper, 48);
        QCOMPARE(d->snackBottomInset(), 60.0);
        lower.reset();
        QCOMPARE(d->snackBottomInset(), 48.0);
        d->setSnackBottomBar(&upper, 0);
        QCOMPARE(d->snackBottomInset(), 0.0);
        // Counts 0 to 60, 60 to 48 and 48 to 0; adding 48 below the 60 changes nothing and sends
        // no signal.
        QCOMPARE(changed.count(), 3);
    }
};

QTEST_MAIN(TestDialogsState)
#include "test_dialogs_state.moc"
