#pragma once
// QML registration of the sharing screens' state classes, made by the screens
// with the app's drive state, snack bars, confirmations and facilities.
#include "auth/auth_state.h"
#include "core/registry.h"
#include "core/screen_services.h"
#include "drive/drive_state.h"
#include "sharing/contacts.h"
#include "sharing/email_chips.h"
#include "sharing/jalali_month_model.h"
#include "sharing/manage_entry_users_state.h"
#include "sharing/share_facility.h"
#include "sharing/shareable_link_state.h"

#include <QtQml/qqmlregistration.h>

inline ManageUsersServices appManageUsersServices()
{
    Registry &r = Registry::instance();
    ManageUsersServices s{r.get<DriveState>(), r.get<SnackBarPresenter>(), r.get<Confirmer>(), r.get<Contacts>(), {}};
    if (AuthState *auth = r.get<AuthState>(); auth && auth->user())
        s.currentUserId = auth->user()->id;
    return s;
}

class ManageEntryUsersStateForQml : public ManageEntryUsersState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ManageEntryUsersState)
public:
    explicit ManageEntryUsersStateForQml(QObject *parent = nullptr)
        : ManageEntryUsersState(appManageUsersServices(), 0, parent)
    {
    }
};

class ShareableLinkStateForQml : public ShareableLinkState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ShareableLinkState)
public:
    explicit ShareableLinkStateForQml(QObject *parent = nullptr)
        : ShareableLinkState({Registry::instance().get<DriveState>(), Registry::instance().get<SnackBarPresenter>(),
                              Registry::instance().get<ShareFacility>()},
                             0, parent)
    {
    }
};

struct EmailChipsStateForeign
{
    Q_GADGET
    QML_FOREIGN(EmailChipsState)
    QML_NAMED_ELEMENT(EmailChipsState)
    QML_UNCREATABLE("ManageEntryUsersState.chips")
};

/// Creatable on its own too: a picker outside the link screen gets its own month.
struct JalaliMonthModelForeign
{
    Q_GADGET
    QML_FOREIGN(JalaliMonthModel)
    QML_NAMED_ELEMENT(JalaliMonthModel)
};
