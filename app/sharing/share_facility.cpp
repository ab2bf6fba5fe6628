/*
 * Puts text on the system clipboard, or builds a mailto: address from it and has the desktop open
 * that.
 */
#include "sharing/share_facility.h"

#include "core/desktop_opener.h"
#include "sharing/sharing_log.h"

#include <QClipboard>
#include <QGuiApplication>

QUrl mailtoUrl(const QString &subject, const QString &body)
{
    // In a subject such as "a&b" the & becomes %26, so it cannot end the value early.
    const QByteArray text = QByteArrayLiteral("mailto:?subject=") + QUrl::toPercentEncoding(subject)
        + QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

void SystemShareFacility::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QCoro::Task<bool> SystemShareFacility::share(QString text, QString subject)
{
    const QUrl address = mailtoUrl(subject, text);
    // Without an opener nothing is awaited and the answer is false.
    const bool taken = _desktop && co_await _desktop->open(address);
    if (!taken)
        qCInfo(lcSharing) << "no program opens mailto: addresses";
    co_return taken;
}
