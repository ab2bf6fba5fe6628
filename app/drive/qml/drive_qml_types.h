/*
 * Gives QML its names for the drive objects by two routes. Foreign structs expose existing
 * classes: their create functions hand out the registry's instance instead of building one, or the
 * struct forbids creation and only makes the type known. Thin subclasses instead need no
 * constructor argument but an optional parent and fetch the rest from the registry, so QML can
 * build them itself. Either route reads the registry when QML asks for the object, so the registry
 * has to be filled before the first screen uses one.
 */
#pragma once
// QML registration of the drive state objects: the registry's shared ones, and the
// screens' own ones, which QML makes with the registry's objects.
#include "core/registry.h"
#include "drive/drive_entries_model.h"
#include "drive/drive_scroll_controller.h"
#include "drive/drive_state.h"
#include "drive/file_page.h"
#include "drive/offlined_entries.h"
#include "drive/space_usage_state.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// A singleton returned from a create function belongs to the QML engine unless it is marked
// otherwise; without CppOwnership the engine would delete an object the registry still hands out.
// Null is passed on as it is, with no ownership to set.
template<class T>
T *registryObjectForQml()
{
    T *object = Registry::instance().get<T>();
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

// The macros sit on this struct, so DriveState's own header needs no QML registration. The engine
// calls create because of QML_SINGLETON and gets the same object C++ code uses.
struct DriveStateForeign
{
    Q_GADGET
    QML_FOREIGN(DriveState)
    QML_NAMED_ELEMENT(DriveState)
    QML_SINGLETON
public:
    static DriveState *create(QQmlEngine *, QJSEngine *) { return registryObjectForQml<DriveState>(); }
};

// OfflinedEntries has no constructor QML could call, since it needs an API and a queue, so create
// is the only way in.
struct OfflinedEntriesForeign
{
    Q_GADGET
    QML_FOREIGN(OfflinedEntries)
    QML_NAMED_ELEMENT(OfflinedEntries)
    QML_SINGLETON
public:
    static OfflinedEntries *create(QQmlEngine *, QJSEngine *) { return registryObjectForQml<OfflinedEntries>(); }
};

struct SpaceUsageStateForeign
{
    Q_GADGET
    QML_FOREIGN(SpaceUsageState)
    QML_NAMED_ELEMENT(SpaceUsageState)
    QML_SINGLETON
public:
    static SpaceUsageState *create(QQmlEngine *, QJSEngine *) { return registryObjectForQml<SpaceUsageState>(); }
};

// QML may name the type, for example for a typed property, but an attempt to instantiate it fails
// with the message given here.
struct FilePageForeign
{
    Q_GADGET
    QML_FOREIGN(FilePage)
    QML_NAMED_ELEMENT(FilePage)
    QML_UNCREATABLE("pages are opened through DriveState")
};

struct DriveEntriesModelForeign
{
    Q_GADGET
    QML_FOREIGN(DriveEntriesModel)
    QML_NAMED_ELEMENT(DriveEntriesModel)
    QML_UNCREATABLE("DriveState.entries")
};

struct DriveScrollControllerForeign
{
    Q_GADGET
    QML_FOREIGN(DriveScrollController)
    QML_NAMED_ELEMENT(DriveScrollController)
    QML_UNCREATABLE("DriveState.scrollController")
};

#include "auth/auth_state.h"
#include "core/app_config.h"
#include "core/app_http_client.h"
#include "core/navigator.h"
#include "core/screen_services.h"
#include "drive/destination_picker_state.h"
#include "drive/drive_context_actions.h"
#include "drive/drive_navigation.h"
#include "drive/entry_name_dialog_state.h"
#include "drive/folder_trail.h"
#include "drive/search_state.h"
#include "transfers/transfer_queue.h"

struct DestinationPickerStateForeign
{
    Q_GADGET
    QML_FOREIGN(DestinationPickerState)
    QML_NAMED_ELEMENT(DestinationPickerState)
    QML_SINGLETON
public:
    static DestinationPickerState *create(QQmlEngine *, QJSEngine *)
    {
        return registryObjectForQml<DestinationPickerState>();
    }
};

struct DriveContextActionsForeign
{
    Q_GADGET
    QML_FOREIGN(DriveContextActions)
    QML_NAMED_ELEMENT(DriveContextActions)
    QML_SINGLETON
public:
    static DriveContextActions *create(QQmlEngine *, QJSEngine *) { return registryObjectForQml<DriveContextActions>(); }
};

// The screens' drive objects as QML makes them: with the app's shared objects.

inline DriveNavigationServices appDriveNavigationServices()
{
    // The values are positional and must keep the order of the DriveNavigationServices fields. The
    // first four are looked up now; the transfer queue is looked up at each call of the lambda, so
    // it need not be registered yet.
    Registry &r = Registry::instance();
    return {r.get<Navigator>(), r.get<AppHttpClient>(), r.get<AppConfig>(), r.get<AuthState>(),
            [] { return Registry::instance().get<TransferQueue>(); }};
}

// Unlike the foreign singletons above, this one has no create function here: the engine
// default-constructs it and owns it, which is why the parent must keep its default.
class DriveNavigationForQml : public DriveNavigation
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DriveNavigation)
    QML_SINGLETON
public:
    explicit DriveNavigationForQml(QObject *parent = nullptr)
        : DriveNavigation(appDriveNavigationServices(), parent)
    {
    }
};

// Not a singleton: each element written in QML gets its own dialog state, while all of them are
// given the registry's DriveState.
class EntryNameDialogStateForQml : public EntryNameDialogState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EntryNameDialogState)
public:
    explicit EntryNameDialogStateForQml(QObject *parent = nullptr)
        : EntryNameDialogState(Registry::instance().get<DriveState>(), parent)
    {
    }
};

class FolderTrailForQml : public FolderTrail
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FolderTrail)
public:
    explicit FolderTrailForQml(QObject *parent = nullptr)
        : FolderTrail(Registry::instance().get<DriveState>(), Registry::instance().get<Navigator>(), parent)
    {
    }
};

class SearchStateForQml : public SearchState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SearchState)
public:
    explicit SearchStateForQml(QObject *parent = nullptr)
        : SearchState(Registry::instance().get<DriveState>(), parent)
    {
    }
};

