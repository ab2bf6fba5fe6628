#pragma once
// The shareable-link screen's state, one per visit: the saved link, the form
// values sent to create or update it, the two ticked boxes, the expiry field's
// text and the date picker's month. The screen's actions (submit, copy, share,
// delete, picking a date) run here so tests can drive them.
#include "core/json.h"
#include "core/lifetime.h"
#include "entries/file_entry.h"
#include "sharing/jalali_month_model.h"
#include "sharing/shareable_link.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

class DriveState;
class ShareFacility;
class SnackBarPresenter;

struct ShareableLinkServices
{
    DriveState *drive = nullptr;
    SnackBarPresenter *snackBars = nullptr;
    ShareFacility *shareFacility = nullptr;
};

class ShareableLinkState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 entryId READ entryId WRITE setEntryId NOTIFY changed)
    /// The route's plain entry: kept in the entry cache when it has none of that id.
    Q_PROPERTY(QVariant routeEntry READ routeEntry WRITE setRouteEntry NOTIFY routeEntryChanged)
    Q_PROPERTY(QString entryName READ entryName NOTIFY changed)
    Q_PROPERTY(bool fetched READ fetched NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
    /// The link's public address; empty without a link.
    Q_PROPERTY(QString linkAddress READ linkAddress NOTIFY changed)
    /// What the boxes show.
    Q_PROPERTY(bool expiryChecked READ expiryChecked NOTIFY changed)
    Q_PROPERTY(bool expiryEnabled READ expiryEnabled NOTIFY changed)
    Q_PROPERTY(bool passwordChecked READ passwordChecked NOTIFY changed)
    Q_PROPERTY(bool passwordEnabled READ passwordEnabled NOTIFY changed)
    Q_PROPERTY(bool allowEdit READ allowEdit NOTIFY changed)
    Q_PROPERTY(bool allowDownload READ allowDownload NOTIFY changed)
    /// The expiry field's text: the day last picked, empty when the screen opens.
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY expiryTextChanged)
    /// "ساخت", "بروز رسانی" or "درحال بارگذاری...", translated.
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(JalaliMonthModel *picker READ picker CONSTANT)
public:
    explicit ShareableLinkState(ShareableLinkServices services, qint64 entryId = 0, QObject *parent = nullptr);

    /// Started by the constructor (or the first entry id); failures are swallowed.
    QCoro::Task<> fetchInitialLink();
    /// Creates the link when there is none, else updates it, with the form values.
    QCoro::Task<ShareableLink> crupdateLink();
    QCoro::Task<> deleteLink();
    void setFormValue(const QString &key, const Json &value);
    Q_INVOKABLE void toggleExpirationEnabled(bool value);
    Q_INVOKABLE void togglePasswordEnabled(bool value);
    Q_INVOKABLE void setAllowEdit(bool value) { setFormValue(QStringLiteral("allowEdit"), value); }
    Q_INVOKABLE void setAllowDownload(bool value) { setFormValue(QStringLiteral("allowDownload"), value); }
    /// The typed password (kept without notifying). Nothing typed keeps the saved
    /// link's password, if any.
    Q_INVOKABLE void setPassword(const QString &text);

    /// The date picker opens on the link's expiry or today.
    Q_INVOKABLE void openPicker();
    /// The picked day becomes the field's text and "expiresAt" (local midnight).
    Q_INVOKABLE void acceptPickedDate();
    /// A cancelled picker empties the field and sends no expiry.
    Q_INVOKABLE void cancelPicker();

    // The footer's actions.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void copyToClipboard();
    /// Passes the link on (a new mail); says so when no mail program took it.
    Q_INVOKABLE void share();
    QCoro::Task<> shareTask();
    static const QString noMailProgramMessage;
    Q_INVOKABLE void deleteLinkAction();
    QCoro::Task<> submitTask();
    QCoro::Task<> deleteTask();

    [[nodiscard]] qint64 entryId() const { return _entryId; }
    void setEntryId(qint64 id);
    [[nodiscard]] QVariant routeEntry() const { return _routeEntry; }
    void setRouteEntry(const QVariant &entry);
    [[nodiscard]] FileEntryPtr entry() const;
    [[nodiscard]] QString entryName() const;
    [[nodiscard]] bool fetched() const { return _fetched; }
    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] const std::optional<ShareableLink> &link() const { return _link; }
    [[nodiscard]] bool hasLink() const { return _link.has_value(); }
    [[nodiscard]] QString linkAddress() const;
    [[nodiscard]] const Json &formValues() const { return _formValues; }
    [[nodiscard]] bool expiryChecked() const;
    [[nodiscard]] bool expiryEnabled() const { return _expiryEnabled; }
    [[nodiscard]] bool passwordChecked() const { return _passwordEnabled || (_link && _link->hasPassword()); }
    [[nodiscard]] bool passwordEnabled() const { return _passwordEnabled; }
    [[nodiscard]] bool allowEdit() const;
    [[nodiscard]] bool allowDownload() const;
    [[nodiscard]] QString expiryText() const { return _expiryText; }
    [[nodiscard]] QString submitLabel() const;
    [[nodiscard]] JalaliMonthModel *picker() const { return _picker; }

Q_SIGNALS:
    void routeEntryChanged();
    void changed();
    void expiryTextChanged();
    /// "نیازمند رمز" is ticked with no password given: nothing was saved, the field wants one.
    void passwordMissing();

private:
    void _setLoading(bool loading);
    void _snack(const QString &text);

    ShareableLinkServices _services;
    QPointer<DriveState> _drive;
    QVariant _routeEntry;
    qint64 _entryId = 0;
    std::optional<ShareableLink> _link;
    bool _fetched = false;
    bool _loading = true;
    bool _started = false;
    bool _expiryEnabled = false;
    bool _passwordEnabled = false;
    Json _formValues = Json::object();
    QString _expiryText;
    JalaliMonthModel *_picker;
    Lifetime _lifetime;
};
