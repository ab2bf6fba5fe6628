/*
 * Loads one entry's public link, turns it into an editable form and sends that form back to create
 * or update the link. setEntryId starts the first fetch, which fills _link and _formValues; the
 * setters, boxes and picker then change local state only, until submitTask sends the form through
 * crupdateLink. _loading starts out true, and submitTask returns at once while it holds. A task
 * that touches members after an await takes a watch on _lifetime first, because the screen may be
 * gone when the answer arrives.
 */
#include "sharing/shareable_link_state.h"

#include "core/backend_error.h"
#include "core/json_fields.h"
#include "core/localization.h"
#include "core/screen_services.h"
#include "core/task_report.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "sharing/jalali_calendar.h"
#include "sharing/share_facility.h"
#include "sharing/sharing_log.h"

ShareableLinkState::ShareableLinkState(ShareableLinkServices services, qint64 entryId, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _drive(services.drive)
    , _picker(new JalaliMonthModel(this))
{
    // Zero means the id is not known yet; setting the entryId property later starts the fetch
    // instead.
    if (entryId)
        setEntryId(entryId);
}

void ShareableLinkState::setEntryId(qint64 id)
{
    // One entry per visit; without a drive state there is nothing to ask.
    if (id == _entryId || _started || !_drive)
        return;
    _entryId = id;
    // Set once and never cleared, so a later id is ignored: after 5, a call with 7 leaves the
    // state on 5.
    _started = true;
    Q_EMIT changed();
    // Not waited for; a missing or failed first fetch only leaves the form empty.
    fetchInitialLink();
}

FileEntryPtr ShareableLinkState::entry() const
{
    // Looked up anew on each call and null when the cache does not hold the entry, so callers must
    // check the result.
    return _drive && _drive->cache() ? _drive->cache()->get(_entryId) : nullptr;
}

QString ShareableLinkState::entryName() const
{
    const FileEntryPtr e = entry();
    return e ? e->name : QString();
}

QString ShareableLinkState::linkAddress() const
{
    if (!_link || !_drive || !_drive->api())
        return {};
    return _link->address(_drive->api()->client()->backendAddress());
}

QCoro::Task<> ShareableLinkState::fetchInitialLink()
{
    // Taken before the first suspension; once it reads false, no member may be touched.
    const Lifetime::Watch alive = _lifetime.watch();
    _setLoading(true);
    std::optional<ShareableLink> link;
    try {
        const Json j = co_await _drive->api()->fetchLink(_entryId);
        link = ShareableLink::fromJson(j);
    } catch (const BackendError &) {
        // Nothing to report: the form stays empty.
    } catch (const std::exception &e) {
        // An entry without a link answers with no link object.
        qCDebug(lcSharing) << "no shareable link read:" << e.what();
    }
    if (!alive)
        co_return;
    // Set after a failure too: it says that the first fetch has ended, not that a link was found.
    _fetched = true;
    // Assigned directly rather than through _setLoading, so that listeners get one signal, after
    // the link, form and boxes agree.
    _loading = false;
    if (link) {
        _link = link;
        // The form starts from the saved values, so an update that changes one field sends the
        // others back as they were. A saved password is present here as its marker, and a missing
        // expiry as null.
        _formValues = Json::object();
        _formValues["allowEdit"] = link->allowEdit;
        _formValues["allowDownload"] = link->allowDownload;
        _formValues["password"] = jsonfield::textOrNull(link->password);
        _formValues["expiresAt"] = link->expiresAt ? Json(toStd(toIsoDateTime(*link->expiresAt))) : Json(nullptr);
        _passwordEnabled = link->hasPassword();
        _expiryEnabled = link->expiresAt.has_value();
    }
    Q_EMIT changed();
}

QCoro::Task<ShareableLink> ShareableLinkState::crupdateLink()
{
    const Lifetime::Watch alive = _lifetime.watch();
    if (!_drive)
        throw std::logic_error("a link without a drive state");
    _setLoading(true);
    ShareableLink saved;
    try {
        // Whether a link is already held decides between updating and creating, so _link must
        // still be the old state at this point.
        const Json j = co_await _drive->api()->crupdateLink(_entryId, _link.has_value(), _formValues);
        saved = ShareableLink::fromJson(j);
    } catch (...) {
        // The flag is dropped before the error goes on to the caller; otherwise submitTask would
        // refuse every later attempt.
        if (alive)
            _setLoading(false);
        throw;
    }
    if (alive) {
        _link = saved;
        _loading = false;
        Q_EMIT changed();
    }
    // The result is a local of the coroutine, so it can be returned even when the state is gone.
    co_return saved;
}

QCoro::Task<> ShareableLinkState::deleteLink()
{
    const Lifetime::Watch alive = _lifetime.watch();
    if (!_drive)
        throw std::logic_error("a link without a drive state");
    _setLoading(true);
    try {
        co_await _drive->api()->deleteLink(_entryId);
    } catch (...) {
        if (alive)
            _setLoading(false);
        throw;
    }
    if (!alive)
        co_return;
    // Everything derived from the link goes with it, so the next submit creates a link from an
    // empty form instead of resending old values.
    _link.reset();
    _expiryEnabled = false;
    _passwordEnabled = false;
    _formValues = Json::object();
    _loading = false;
    // The hidden field would otherwise show a day that is no longer in the form.
    if (!_expiryText.isEmpty()) {
        _expiryText.clear();
        Q_EMIT expiryTextChanged();
    }
    Q_EMIT changed();
}

void ShareableLinkState::setFormValue(const QString &key, const Json &value)
{
    _formValues[toStd(key)] = value;
    Q_EMIT changed();
}

void ShareableLinkState::toggleExpirationEnabled(bool value)
{
    _expiryEnabled = value;
    Q_EMIT changed();
}

void ShareableLinkState::togglePasswordEnabled(bool value)
{
    _passwordEnabled = value;
    Q_EMIT changed();
}

void ShareableLinkState::setPassword(const QString &text)
{
    // Typing and then erasing a new password must not remove the saved one (an
    // empty password removes it at the backend): nothing typed keeps it.
    if (!text.isEmpty())
        _formValues["password"] = toStd(text);
    else if (_link && _link->hasPassword())
        _formValues["password"] = toStd(ShareableLink::passwordMarker);
    else
        _formValues.erase("password");
}

bool ShareableLinkState::expiryChecked() const
{
    // The box's own flag covers the time before a day is picked, and a non-null expiresAt covers a
    // date already in the form. After cancelPicker the value is null and only the flag counts.
    const auto it = _formValues.find("expiresAt");
    return _expiryEnabled || (it != _formValues.end() && !it->is_null());
}

bool ShareableLinkState::allowEdit() const
{
    const auto it = _formValues.find("allowEdit");
    // An absent key reads as false. The type is tested before get because setFormValue accepts any
    // Json value.
    return it != _formValues.end() && it->is_boolean() && it->get<bool>();
}

bool ShareableLinkState::allowDownload() const
{
    const auto it = _formValues.find("allowDownload");
    return it != _formValues.end() && it->is_boolean() && it->get<bool>();
}

QString ShareableLinkState::submitLabel() const
{
    if (_loading)
        return trans(QStringLiteral("درحال بارگذاری..."));
    return trans(_link ? QStringLiteral("بروز رسانی") : QStringLiteral("ساخت"));
}

void ShareableLinkState::openPicker()
{
    _picker->setToday(QDate::currentDate());
    // The expiry is a moment, so its day depends on the zone. At UTC+3:30, local midnight on 10
    // May is 20:30 UTC on 9 May; without the conversion an expiry held in UTC would open the
    // picker a day early.
    const QDate initial = _link && _link->expiresAt ? _link->expiresAt->toLocalTime().date() : QDate::currentDate();
    _picker->openAt(initial);
}

void ShareableLinkState::acceptPickedDate()
{
    const QDate day = _picker->selectedDate();
    // Accepting with no valid day counts as cancelling, which also clears a date picked earlier.
    if (!day.isValid()) {
        cancelPicker();
        return;
    }
    _formValues["expiresAt"] = toStd(jalali::localMidnightIso(day));
    _expiryText = JalaliMonthModel::dateText(day);
    Q_EMIT expiryTextChanged();
}

void ShareableLinkState::cancelPicker()
{
    // Stored as null rather than erased, so the key stays in the form that crupdateLink sends.
    _formValues["expiresAt"] = nullptr;
    _expiryText.clear();
    Q_EMIT expiryTextChanged();
}

void ShareableLinkState::_setLoading(bool loading)
{
    _loading = loading;
    Q_EMIT changed();
}

void ShareableLinkState::_snack(const QString &text)
{
    if (_services.snackBars)
        _services.snackBars->presentSnackBar(text);
}

void ShareableLinkState::submit()
{
    // Not waited for: the task reports its own outcome.
    submitTask();
}

QCoro::Task<> ShareableLinkState::submitTask()
{
    const Lifetime::Watch alive = _lifetime.watch();
    // Stops a second press from sending the form again while a call is running, and stops a submit
    // before the first fetch has ended.
    if (_loading)
        co_return;
    // Read before the call, because crupdateLink fills _link and a new link would then be
    // announced as updated.
    const bool existed = _link.has_value();
    // A ticked password box with nothing typed (and none saved) would save an open
    // link while the screen still shows it as protected.
    const auto password = _formValues.find("password");
    // A saved password passes this test without typing, because fetchInitialLink or setPassword
    // has put its marker in the form.
    if (_passwordEnabled && (password == _formValues.end() || password->is_null())) {
        _snack(trans(QStringLiteral("لطفا رمز لینک را وارد کنید.")));
        Q_EMIT passwordMissing();
        co_return;
    }
    try {
        co_await crupdateLink();
        if (alive)
            _snack(trans(QStringLiteral("لینک ") + (existed ? QStringLiteral("بروز شد") : QStringLiteral("ساخته شد"))));
    } catch (const std::exception &e) {
        if (alive)
            reportFailure(e, {_services.snackBars, lcSharing(), "saving the link"});
    }
}

void ShareableLinkState::copyToClipboard()
{
    if (!_link)
        return;
    if (_services.shareFacility)
        _services.shareFacility->copyText(linkAddress());
    _snack(trans(QStringLiteral("کپی باموفیت انجام شد.")));
}

const QString ShareableLinkState::noMailProgramMessage
    = QStringLiteral("هیچ برنامه ایمیلی برای فرستادن لینک پیدا نشد. لینک را کپی کنید و بفرستید.");

void ShareableLinkState::share()
{
    // Not waited for: the task reports its own outcome.
    shareTask();
}

QCoro::Task<> ShareableLinkState::shareTask()
{
    if (!_link || !_services.shareFacility)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    // Address and entry name are computed before the task suspends, so a later change of the state
    // does not alter what is shared.
    const bool taken = co_await _services.shareFacility->share(linkAddress(), entryName());
    if (alive && !taken)
        _snack(trans(noMailProgramMessage));
}

void ShareableLinkState::deleteLinkAction()
{
    // Not waited for: the task reports its own outcome.
    deleteTask();
}

QCoro::Task<> ShareableLinkState::deleteTask()
{
    const Lifetime::Watch alive = _lifetime.watch();
    // Without a link there is nothing to delete, so no request is sent and no message shown.
    if (!_link)
        co_return;
    try {
        co_await deleteLink();
        if (alive)
            _snack(trans(QStringLiteral("لینک حذف شد")));
    } catch (const std::exception &) {
        // Any failure, the backend's or not, reads the same here.
        if (alive)
            _snack(trans(QStringLiteral("مشکلی در حذف لینک به وجود آمد")));
    }
}

void ShareableLinkState::setRouteEntry(const QVariant &entry)
{
    _routeEntry = entry;
    // The cache is filled before the signals go out, because entryName reads from it when
    // listeners ask again.
    if (_drive && _drive->cache())
        _drive->cache()->keepIfUnknown(entry);
    Q_EMIT routeEntryChanged();
    Q_EMIT changed();
}
