#pragma once
// QML registration of the preview state, owned by the registry.
#include "drive/qml/drive_qml_types.h"
#include "preview/file_preview_state.h"
#include "preview/preview_download.h"

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

struct FilePreviewStateForeign
{
    Q_GADGET
    QML_FOREIGN(FilePreviewState)
    QML_NAMED_ELEMENT(FilePreviewState)
    QML_SINGLETON
public:
    static FilePreviewState *create(QQmlEngine *, QJSEngine *) { return registryObjectForQml<FilePreviewState>(); }
};

struct PreviewDownloadForeign
{
    Q_GADGET
    QML_FOREIGN(PreviewDownload)
    QML_NAMED_ELEMENT(PreviewDownload)
    QML_UNCREATABLE("FilePreviewState.activeDownload")
};
