#pragma once
// QML registration of the preview state, owned by the registry.
#include "drive/qml/drive_qml_types.h"
#include "preview/file_preview_state.h"
#include "preview/preview_download.h"
#include "preview_image_provider.h"

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

struct FilePreviewStateForeign
{
    Q_GADGET
    QML_FOREIGN(FilePreviewState)
    QML_NAMED_ELEMENT(FilePreviewState)
    QML_SINGLETON
public:
    static FilePreviewState *create(QQmlEngine *engine, QJSEngine *)
    {
        // The image preview's sources come through this engine's provider.
        const QString name = QString::fromLatin1(FilePreviewState::imageProviderName);
        if (engine && !engine->imageProvider(name))
            engine->addImageProvider(name, new PreviewImageProvider());
        return registryObjectForQml<FilePreviewState>();
    }
};

struct PreviewDownloadForeign
{
    Q_GADGET
    QML_FOREIGN(PreviewDownload)
    QML_NAMED_ELEMENT(PreviewDownload)
    QML_UNCREATABLE("FilePreviewState.activeDownload")
};
