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
    const Lifetime::Watch alive = _lifetime.watch();
    const Json body = co_await _client->get(QStringLiteral("/user/space-usage"));
    const SpaceUsage usage(optionalInt(body, "used"), optionalInt(body, "available"));
    if (alive) {
        _usage = usage;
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
    try {
        co_await sync();
    } catch (const BackendError &e) {
        if (alive)
            Q_EMIT syncFailed(e.message);
    }
}
