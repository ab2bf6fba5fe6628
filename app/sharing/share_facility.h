#pragma once
// The clipboard and the system's way of passing a text on. The desktop has no
// share sheet: sharing opens the mail program with the text as a new message.
#include <QCoroTask>
#include <QString>
#include <QUrl>

class DesktopOpener;

class ShareFacility
{
public:
    virtual ~ShareFacility() = default;
    virtual void copyText(const QString &text) = 0;
    /// Passes the text on with a subject; false when no program took it.
    virtual QCoro::Task<bool> share(QString text, QString subject) = 0;
};

/// The system clipboard and a mailto: address opened by the desktop.
class SystemShareFacility : public ShareFacility
{
public:
    explicit SystemShareFacility(DesktopOpener *desktop)
        : _desktop(desktop)
    {
    }
    void copyText(const QString &text) override;
    QCoro::Task<bool> share(QString text, QString subject) override;

private:
    DesktopOpener *_desktop;
};

/// "mailto:?subject=...&body=..." with both values percent-encoded, so a subject
/// from outside cannot add recipients or headers.
QUrl mailtoUrl(const QString &subject, const QString &body);
