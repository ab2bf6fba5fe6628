/*
 * Makes core types known to QML without putting QML macros into their own headers. Each struct is
 * only a carrier: QML_FOREIGN points the registration at the real class. As all are uncreatable,
 * QML can name these types but gets their objects from C++.
 */
#pragma once
// QML registration of core types that live in the QML-free core library.
#include "core/dialogs.h"
#include "core/download_location.h"
#include "core/navigator.h"
#include "core/preference_state.h"

#include <QtQml/qqmlregistration.h>

struct NavigatorForeign
{
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_UNCREATABLE("owned by the app")
};

struct DialogsForeign
{
    Q_GADGET
    QML_FOREIGN(Dialogs)
    QML_NAMED_ELEMENT(Dialogs)
    QML_UNCREATABLE("owned by the app")
};

struct LoadingDialogForeign
{
    Q_GADGET
    QML_FOREIGN(LoadingDialog)
    QML_NAMED_ELEMENT(LoadingDialog)
    QML_UNCREATABLE("owned by the app")
};

// Handles come from a call, not from a fixed app-wide object, so the message names that call.
struct LoadingHandleForeign
{
    Q_GADGET
    QML_FOREIGN(LoadingHandle)
    QML_NAMED_ELEMENT(LoadingHandle)
    QML_UNCREATABLE("returned by LoadingDialog.show")
};

struct PreferenceStateForeign
{
    Q_GADGET
    QML_FOREIGN(PreferenceState)
    QML_NAMED_ELEMENT(PreferenceState)
    QML_UNCREATABLE("owned by the app")
};

struct DownloadLocationForeign
{
    Q_GADGET
    QML_FOREIGN(DownloadLocation)
    QML_NAMED_ELEMENT(DownloadLocation)
    QML_UNCREATABLE("owned by the app")
};
