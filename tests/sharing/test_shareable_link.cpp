// Shareable links against the local backend and its public page: a link made
// with an expiry and a password, reloaded (boxes ticked, fields empty), updated
// without a new password (the old one still opens the page), an expired link
// refused, copied and shared, deleted (form emptied), and refusals. Also the
// link record itself: the password never kept, the hash checked.
#include "drive/support_drive.h"
#include "sharing/jalali_calendar.h"
#include "sharing/shareable_link_state.h"
#include "support/await.h"
#include "support_sharing.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QUrlQuery>
#include <qcoronetworkreply.h>

namespace {
// One HTTP answer copied into plain values, so it stays usable after the reply object is gone. The
// status stays 0 when no HTTP answer came at all, which no test here takes for a server's refusal.
struct Page
{
    int status = 0;
    QString body;
    // The bytes as received, kept beside the decoded body so that a downloaded file can be
    // compared byte for byte.
    QByteArray raw;
};

// Sends a POST when a form is given, even an empty one, and a GET otherwise. The address and form
// are taken by value because the coroutine still runs after its first suspension, when a caller's
// temporary could be gone; the manager is only pointed to and must outlive the task.
QCoro::Task<Page> fetchTask(QNetworkAccessManager *nam, QUrl url, std::optional<QByteArray> form)
{
    QNetworkRequest req(url);
    QNetworkReply *reply = nullptr;
    if (form) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = nam->post(req, *form);
    } else {
        reply = nam->get(req);
    }
    // Status and body are complete only once the reply has finished. A refusal such as 403 or 410
    // comes back as an ordinary Page with that status, so the tests can compare it.
    co_await reply;
    Page p;
    p.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    p.raw = reply->readAll();
    p.body = QString::fromUtf8(p.raw);
    // The caller of get or post owns the reply. It is deleted later, not at once, because this
    // coroutine may have been resumed from the reply's own finished signal.
    reply->deleteLater();
    co_return p;
}

/// The download address on an unlocked public page.
QString downloadHref(const QString &body)
{
    // Matches only when the href directly follows the id in the markup. A page without such a link
    // gives an empty string, which deleteEmptiesTheForm uses as the sign that no download is
    // offered.
    static const QRegularExpression re(QStringLiteral("id=\"download\" href=\"([^\"]+)\""));
    const QRegularExpressionMatch m = re.match(body);
    // Inside an HTML attribute an ampersand is written escaped, so "/f?a=1&amp;b=2" has to become
    // "/f?a=1&b=2" before it can be requested.
    return m.hasMatch() ? m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")) : QString();
}
} // namespace

// Qt Test runs the slots in the order they are declared, and from createWithExpiryAndPassword on
// each builds on the link the one before left on the backend: made, updated, expired, deleted and
// made again, then kept through a failed deletion. Moving one of these or running it alone breaks
// its preconditions; linkRecord and mailtoAddress stand apart.
class TestShareableLink : public QObject
{
    Q_OBJECT
    DriveRig rig;
    DriveState *drive = nullptr;
    RecordingSnackBars snacks;
    RecordingShareFacility facility;
    QNetworkAccessManager nam;
    FileEntryPtr file;
    // Hash of the link made in createWithExpiryAndPassword. Later slots reach the public page
    // through it, which works because an update keeps the hash; after the deletion it must answer
    // 404.
    QString hash;

    std::unique_ptr<ShareableLinkState> openScreen(qint64 entryId)
    {
        auto state = std::make_unique<ShareableLinkState>(ShareableLinkServices{drive, &snacks, &facility}, entryId);
        // On failure the QTRY macros leave the function with a bare return, which would not
        // compile in one that returns a pointer, so a lambda takes it. After a timeout the failure
        // is recorded, but the caller still gets the unfetched state and goes on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(state->fetched(), 10000); }();
        return state;
    }
    // Blocking request to the local backend. The path is appended to the server's address as it
    // is, so it must start with a slash.
    Page fetch(const QString &path, std::optional<QByteArray> form = std::nullopt)
    {
        return awaitTask(fetchTask(&nam, QUrl(rig.server.url() + path), std::move(form)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        drive = rig.makeDriveState();
        QVERIFY(waitLoaded(drive));
        FileEntryPtr uploaded = rig.uploadFile(QStringLiteral("report.txt"), QByteArrayLiteral("quarterly figures\n"));
        QVERIFY(uploaded);
        // Screens are opened with an id alone, so the entry is put in the cache before any of them
        // opens.
        file = rig.cache->set(uploaded->id, uploaded);
    }

    void linkRecord()
    {
        Json j = Json{{"id", 4}, {"hash", "abc"}, {"user_id", 1}, {"entry_id", 9}, {"allow_edit", true},
                      {"allow_download", false}, {"password", "the-real-secret"}, {"expires_at", "2025-03-20T20:30:00.000000Z"},
                      {"created_at", "2025-01-01T00:00:00Z"}, {"updated_at", "2025-01-02T00:00:00Z"}, {"entry", nullptr}};
        const ShareableLink link = ShareableLink::fromJson(j);
        // A password in the backend's answer is replaced by the marker on reading: it tells that
        // there is one, not which. A null password, tried below, reads as none.
        QCOMPARE(link.password, std::optional<QString>(ShareableLink::passwordMarker));
        QVERIFY(!link.singleUse);
        QCOMPARE(link.expiresAt->toUTC(), QDateTime(QDate(2025, 3, 20), QTime(20, 30), Qt::UTC));
        QCOMPARE(link.address(QStringLiteral("http://h:1")), QStringLiteral("http://h:1/drive/s/abc"));
        const Json out = link.toJson();
        QVERIFY(dumpJson(out).indexOf("the-real-secret") < 0);
        std::vector<std::string> keys;
        for (auto it = out.begin(); it != out.end(); ++it)
            keys.push_back(it.key());
        // The expected order is not alphabetical, so this also holds Json to keeping insertion
        // order. single_use is written out although the input lacked it.
        QCOMPARE(keys, (std::vector<std::string>{"id", "hash", "user_id", "entry_id", "allow_edit", "allow_download", "password",
                                                 "expires_at", "created_at", "updated_at", "single_use", "entry"}));
        QCOMPARE(ShareableLink::fromJson(out), link);

        j["password"] = nullptr;
        QVERIFY(!ShareableLink::fromJson(j).hasPassword());
        // The hash becomes part of the link's path, so a slash, a question mark or an empty value
        // would make it point elsewhere; reading such a record must throw.
        for (const char *bad : {"../x", "a/b", "a?b", ""}) {
            j["hash"] = bad;
            QVERIFY_THROWS_EXCEPTION(std::exception, ShareableLink::fromJson(j));
        }
    }

    void mailtoAddress()
    {
        const QUrl url = mailtoUrl(QStringLiteral("گزارش & bcc=x@y.z"), QStringLiteral("http://h/drive/s/abc?x=1"));
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        const QUrlQuery q(url);
        // Left unescaped, the ampersand in the subject would start a third field, bcc, and add a
        // recipient to the mail. Two items show that it stayed inside the subject.
        QCOMPARE(q.queryItems().size(), 2);
        QCOMPARE(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("گزارش & bcc=x@y.z"));
        QCOMPARE(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QStringLiteral("http://h/drive/s/abc?x=1"));
    }

    void createWithExpiryAndPassword()
    {
        auto state = openScreen(file->id);
        QVERIFY(!state->hasLink());
        QVERIFY(!state->loading());
        QCOMPARE(state->submitLabel(), QStringLiteral("ساخت"));
        QVERIFY(!state->expiryChecked() && !state->passwordChecked() && !state->allowEdit() && !state->allowDownload());
        QVERIFY(state->formValues().empty());

        state->setAllowDownload(true);
        state->togglePasswordEnabled(true);
        state->setPassword(QStringLiteral("open sesame"));
        state->toggleExpirationEnabled(true);
        state->openPicker();
        QCOMPARE(state->picker()->selectedDate(), QDate::currentDate());
        state->picker()->moveSelection(3);
        const QDate day = QDate::currentDate().addDays(3);
        state->acceptPickedDate();
        QCOMPARE(state->expiryText(), JalaliMonthModel::dateText(day));
        // The picked day is sent as its local midnight, the day's first moment, and must come back
        // as the same moment after the backend has stored it.
        QCOMPARE(QString::fromStdString(state->formValues().at("expiresAt").get<std::string>()), jalali::localMidnightIso(day));

        // The task runs up to its first suspension as soon as it is called, so the loading state
        // can be checked before anything is awaited.
        auto submitting = state->submitTask();
        QVERIFY(state->loading());
        QCOMPARE(state->submitLabel(), QStringLiteral("درحال بارگذاری..."));
        awaitTask(std::move(submitting));
        QCOMPARE(snacks.last(), QStringLiteral("لینک ساخته شد"));
        QVERIFY(state->hasLink());
        QCOMPARE(state->submitLabel(), QStringLiteral("بروز رسانی"));
        QVERIFY(state->link()->hasPassword());
        QCOMPARE(state->link()->expiresAt->toLocalTime(), day.startOfDay());
        hash = state->link()->hash;

        // The public page: the name only after the password, then a download.
        Page page = fetch(QStringLiteral("/drive/s/") + hash);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(QStringLiteral("type=\"password\"")));
        QVERIFY(!page.body.contains(QStringLiteral("report.txt")));
        QCOMPARE(fetch(QStringLiteral("/drive/s/") + hash, QByteArrayLiteral("password=wrong")).status, 403);
        // In a form body a plus sign stands for a space, so this is the password "open sesame" set
        // above.
        page = fetch(QStringLiteral("/drive/s/") + hash, QByteArrayLiteral("password=open+sesame"));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(QStringLiteral("report.txt")));
        const Page content = fetch(downloadHref(page.body));
        QCOMPARE(content.status, 200);
        QCOMPARE(content.raw, QByteArrayLiteral("quarterly figures\n"));
        // The bare download address stays closed even though the same network manager has just
        // unlocked the page: the way in is what the unlocked page's href carries.
        QCOMPARE(fetch(QStringLiteral("/drive/s/") + hash + QStringLiteral("/download")).status, 403);

        // Copy and share hand over the public address.
        state->copyToClipboard();
        QCOMPARE(facility.copied.last(), rig.server.url() + QStringLiteral("/drive/s/") + hash);
        QCOMPARE(snacks.last(), QStringLiteral("کپی باموفیت انجام شد."));
        state->share();
        QCOMPARE(facility.shared.last(), qMakePair(rig.server.url() + QStringLiteral("/drive/s/") + hash, file->name));
        // No mail program on the desktop: the user is told so.
        facility.answer = false;
        awaitTask(state->shareTask());
        QCOMPARE(snacks.last(), ShareableLinkState::noMailProgramMessage);
        // The facility is shared by all slots, so its usual answer is put back.
        facility.answer = true;
    }

    void reloadedAndUpdatedWithoutANewPassword()
    {
        auto state = openScreen(file->id);
        QVERIFY(state->hasLink());
        QVERIFY(state->passwordChecked() && state->passwordEnabled());
        QVERIFY(state->expiryChecked() && state->expiryEnabled());
        QVERIFY(state->expiryText().isEmpty());
        QVERIFY(state->allowDownload());
        QVERIFY(!state->allowEdit());
        const Json &form = state->formValues();
        QCOMPARE(QString::fromStdString(form.at("password").get<std::string>()), ShareableLink::passwordMarker);
        const QString savedExpiry = QString::fromStdString(form.at("expiresAt").get<std::string>());
        // Compared as moments in time, since the two sides may write the same moment differently.
        QCOMPARE(QDateTime::fromString(savedExpiry, Qt::ISODateWithMs), *state->link()->expiresAt);

        // Typing a new password and erasing it again is no new password either.
        state->setPassword(QStringLiteral("x"));
        state->setPassword(QString());
        state->setAllowEdit(true);
        awaitTask(state->submitTask());
        QCOMPARE(snacks.last(), QStringLiteral("لینک بروز شد"));
        QVERIFY(state->link()->allowEdit);
        QVERIFY(state->link()->hasPassword());
        QCOMPARE(*state->link()->expiresAt, QDateTime::fromString(savedExpiry, Qt::ISODateWithMs));
        QCOMPARE(fetch(QStringLiteral("/drive/s/") + hash, QByteArrayLiteral("password=open+sesame")).status, 200);
        // Had the update saved this text as the password, this request would open the page and the
        // one above would be refused.
        QCOMPARE(fetch(QStringLiteral("/drive/s/") + hash, QByteArrayLiteral("password=__unchanged__")).status, 403);
    }

    void cancelledPickerAndExpiredLink()
    {
        auto state = openScreen(file->id);
        state->openPicker();
        state->cancelPicker();
        QVERIFY(state->expiryText().isEmpty());
        // at() throws on a missing key, so this also shows that cancelling leaves expiresAt in the
        // form as an explicit null instead of dropping it.
        QVERIFY(state->formValues().at("expiresAt").is_null());
        // Still ticked while the field shows, even without a date.
        QVERIFY(state->expiryChecked());

        // The picker opens on the saved expiry.
        state->openPicker();
        // The form's expiry is null after the cancel, so the date can only come from the saved
        // link.
        QCOMPARE(state->picker()->selectedDate(), state->link()->expiresAt->toLocalTime().date());
        state->picker()->select(QDate::currentDate().addDays(-1));
        state->acceptPickedDate();
        // Unticking hides the field, the box stays ticked and the date still goes.
        state->toggleExpirationEnabled(false);
        QVERIFY(!state->expiryEnabled());
        QVERIFY(state->expiryChecked());
        awaitTask(state->submitTask());
        QCOMPARE(state->link()->expiresAt->toLocalTime(), QDate::currentDate().addDays(-1).startOfDay());
        const Page page = fetch(QStringLiteral("/drive/s/") + hash);
        // The link still has its password, yet a plain GET gives 410 and not the password form:
        // expiry is checked first.
        QCOMPARE(page.status, 410);
        QCOMPARE(fetch(QStringLiteral("/drive/s/") + hash + QStringLiteral("/download")).status, 410);
    }

    void deleteEmptiesTheForm()
    {
        auto state = openScreen(file->id);
        QVERIFY(state->hasLink());
        awaitTask(state->deleteTask());
        QCOMPARE(snacks.last(), QStringLiteral("لینک حذف شد"));
        QVERIFY(!state->hasLink());
        QVERIFY(state->formValues().empty());
        QVERIFY(!state->allowEdit() && !state->allowDownload() && !state->passwordChecked() && !state->expiryChecked());
        QCOMPARE(state->submitLabel(), QStringLiteral("ساخت"));
        QVERIFY(state->linkAddress().isEmpty());
        QCOMPARE(fetch(QStringLiteral("/drive/s/") + hash).status, 404);
        // Without a link copy and share do nothing.
        const qsizetype copies = facility.copied.size();
        state->copyToClipboard();
        state->share();
        QCOMPARE(facility.copied.size(), copies);

        // Created again with only what was touched; no password, public download off.
        state->setAllowEdit(true);
        awaitTask(state->submitTask());
        QCOMPARE(snacks.last(), QStringLiteral("لینک ساخته شد"));
        QVERIFY(!state->link()->hasPassword());
        const Page page = fetch(QStringLiteral("/drive/s/") + state->link()->hash);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(QStringLiteral("report.txt")));
        // The name is shown to anyone with the address, but without allowDownload the page offers
        // no download link, and the direct address below is refused too.
        QVERIFY(downloadHref(page.body).isEmpty());
        QCOMPARE(fetch(QStringLiteral("/drive/s/") + state->link()->hash + QStringLiteral("/download")).status, 403);
    }

    void refusals()
    {
        // A folder another user shared for viewing: no link may be made.
        const QList<FileEntryPtr> shared = rig.list(Json{{"sharedOnly", "true"}, {"perPage", "25"}, {"page", "1"}});
        QVERIFY(!shared.isEmpty());
        FileEntryPtr theirs = rig.cache->set(shared.first()->id, shared.first());
        auto state = openScreen(theirs->id);
        QVERIFY(!state->hasLink());
        awaitTask(state->submitTask());
        QCOMPARE(snacks.last(), QStringLiteral("اجازه اشتراک گذاری این مورد را ندارید."));
        QVERIFY(!state->hasLink());
        QVERIFY(!state->loading());

        // A failed deletion reads the same whatever the cause; the link stays.
        auto mine = openScreen(file->id);
        QVERIFY(mine->hasLink());
        // The backend is not started again, so this has to stay in the last slot, after everything
        // that needs it.
        rig.server.stop();
        awaitTask(mine->deleteTask());
        QCOMPARE(snacks.last(), QStringLiteral("مشکلی در حذف لینک به وجود آمد"));
        QVERIFY(mine->hasLink());
        QVERIFY(!mine->loading());
    }
};

QTEST_MAIN(TestShareableLink)
#include "test_shareable_link.moc"
