#pragma once
// The updates area's shared object, made during start-up.
#include "updates/update_state.h"

#include <memory>

class AppConfig;
class Navigator;
class Notifications;
class SnackBarPresenter;

/// The manifest's address: the account website's base address + "/update.json".
QString updateManifestAddress(const QString &accountSite);

/// The app's update checker, not yet initialised; a click on an update notification
/// opens its installer or its dialog. The manifest comes from the account website.
std::unique_ptr<UpdateState> createUpdateState(const AppConfig &config, Notifications *notifications,
                                               Navigator *navigator, SnackBarPresenter *snackBars);
