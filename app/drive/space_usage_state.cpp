/*
 * Fetches the storage figures over HTTP and ties them to the access token they were requested
 * with. Direct, delayed and on-demand requests all run through _refresh(), which wraps sync() and
 * turns a backend error into a signal. _loadedFor and _syncing decide whether ensureLoaded() has
 * anything to do.
 */
#include "drive/space_usage_state.h"

#include "core/app_http_client.h"
#include "core/text_helpers.h"

QString SpaceUsage::usedText() const
{
    return sizeText(bytesUsed);
}

QString SpaceUsage::availableText() const
{
    return sizeText(bytesAvailable);
}

int SpaceUsage::usedPercentage() const
{
    if (bytesAvailable == 0)
        return 0;
    // Multiplied before dividing, as integer division would lose the share: 1 of 3 gives 33, not
    // 0. Nothing caps the result, so 300 of 200 gives 150.
    return static_cast<int>(bytesUsed * 100 / bytesAvailable);
}

Json SpaceUsage::toJson() const
{
    Json j = Json::object();
    j["used"] = bytesUsed;
    j["available"] = bytesAvailable;
    return j;
}

SpaceUsageState::SpaceUsageState(AppHttpClient *client, QObject *parent)
    : QObject(parent)
    , _client(client)
{
    _soon.setSingleShot(true);
    _soon.setInterval(refreshDelayMs);
    connect(&_soon, &QTimer::timeout, this, &SpaceUsageState::refresh);
}

QString SpaceUsageState::_currentToken() const
{
    return _client ? _client->accessToken().value_or(QString()) : QString();
}

void SpaceUsageState::ensureLoaded()
{
    // An unset _loadedFor differs even from the empty token of a signed-out user.
    if (_syncing || _loadedFor == _currentToken())
        return;
    refresh();
}

void SpaceUsageState::refreshSoon()
{
    // Starting a running timer restarts it: calls at 0 and 300 ms lead to one refresh at 700 ms.
    _soon.start();
}

static std::optional<qint64> optionalInt(const Json &body, const char *key)
{
    if (!body.is_object())
        return std::nullopt;
    auto it = body.find(key);
    if (it == body.end() || !it->is_number())
        return std::nullopt;
    return it->get<qint64>();
}

QCoro::Task<SpaceUsage> SpaceUsageState::sync()
{
    // Another user's usage is not shown while this one's is on its way.
    if (_loadedFor && *_loadedFor != _currentToken()) {
        _usage = SpaceUsage();
        _loadedFor.reset();
        Q_EMIT changed();
    }
    // Kept from before the wait: if the user changes meanwhile, the answer is not recorded as the
    // new user's, and ensureLoaded() fetches again.
    const QString token = _currentToken();
    const Lifetime::Watch alive = _lifetime.watch();
    const Json body = co_await _client->get(QStringLiteral("/user/space-usage"));
    const SpaceUsage usage(optionalInt(body, "used"), optionalInt(body, "available"));
    if (alive) {
        _usage = usage;
        if (token == _currentToken())
            _loadedFor = token;
        Q_EMIT changed();
    }
    co_return usage;
}

void SpaceUsageState::refresh()
{
    _refresh();
}

QCoro::Task<> SpaceUsageState::_refresh()
{
    const Lifetime::Watch alive = _lifetime.watch();
    _syncing = true;
    std::optional<QString> failure;
    try {
        co_await sync();
    } catch (const BackendError &e) {
        failure = e.message;
    } catch (...) {
        if (alive)
            _syncing = false;
        throw;
    }
    // The object may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!alive)
        co_return;
    // Cleared before the signal, so a handler can call ensureLoaded() to try again.
    _syncing = false;
    if (failure)
        Q_EMIT syncFailed(*failure);
}
