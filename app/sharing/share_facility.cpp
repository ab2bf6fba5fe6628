/*
 * Puts text on the system clipboard, or hands it to the mail program as a draft through a mailto:
 * address.
 */
#include "sharing/share_facility.h"

#include "sharing/sharing_log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

QUrl mailtoUrl(const QString &subject, const QString &body)
{
    // Encoding keeps a raw & in the text from starting a new field: "a&b" goes out as "a%26b".
    const QByteArray text = QByteArrayLiteral("mailto:?subject=") + QUrl::toPercentEncoding(subject)
        + QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

void SystemShareFacility::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void SystemShareFacility::share(const QString &text, const QString &subject)
{
    if (!QDesktopServices::openUrl(mailtoUrl(subject, text)))
        qCWarning(lcSharing) << "no program opens mailto: addresses";
}
