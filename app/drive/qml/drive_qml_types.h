#pragma once
// QML registration of the drive state objects, owned by the registry.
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

template<class T>
T *registryObjectForQml()
{
    T *object = Registry::instance().get<T>();
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

struct DriveStateForeign
{
    Q_GADGET
    QML_FOREIGN(DriveState)
    QML_NAMED_ELEMENT(DriveState)
    QML_SINGLETON
public:
    static DriveState *create(QQmlEngine *, QJSEngine *) { return registryObjectForQml<DriveState>(); }
};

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

#include "drive/add_item_picker.h"
#include "drive/destination_picker_state.h"
#include "drive/drive_context_actions.h"
#include "drive/drive_navigation.h"
#include "drive/entry_name_dialog_state.h"
#include "drive/search_state.h"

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

struct DriveNavigationForeign
{
    Q_GADGET
    QML_FOREIGN(DriveNavigation)
    QML_NAMED_ELEMENT(DriveNavigation)
    QML_SINGLETON
public:
    static DriveNavigation *create(QQmlEngine *, QJSEngine *) { return new DriveNavigation(); }
};

struct EntryNameDialogStateForeign
{
    Q_GADGET
    QML_FOREIGN(EntryNameDialogState)
    QML_NAMED_ELEMENT(EntryNameDialogState)
};

struct SearchStateForeign
{
    Q_GADGET
    QML_FOREIGN(SearchState)
    QML_NAMED_ELEMENT(SearchState)
};

struct AddItemPickerForeign
{
    Q_GADGET
    QML_FOREIGN(AddItemPicker)
    QML_NAMED_ELEMENT(AddItemPicker)
};
