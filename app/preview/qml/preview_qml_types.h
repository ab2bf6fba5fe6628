/*
 * Lets QML name the shared preview state and make loaders that already hold it. The singleton is
 * fetched from the registry, and each loader wrapper fetches a registry object and passes it to
 * its base class, because QML can only create an element whose constructor needs no arguments. The
 * picture provider is installed in two places, by the singleton's creation and by the image
 * loader, so pictures resolve whichever of them an engine meets first.
 */
#pragma once
// QML registration of the preview state (owned by the registry) and of the
// per-kind loaders each preview makes for itself.
#include "drive/qml/drive_qml_types.h"
#include "preview/file_preview_state.h"
#include "preview/pdf_zoom.h"
#include "preview/preview_neighbours.h"
#include "preview/preview_download.h"
#include "preview/preview_loaders.h"
#include "ui/picture_provider.h"

#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

struct FilePreviewStateForeign
{
    Q_GADGET
    QML_FOREIGN(FilePreviewState)
    QML_NAMED_ELEMENT(FilePreviewState)
    QML_SINGLETON
public:
    // An engine calls this when its QML first uses the singleton. By default the engine takes
    // ownership of what is returned here, so keep that in mind before returning a shared object by
    // another route.
    static FilePreviewState *create(QQmlEngine *engine, QJSEngine *)
    {
        // The image preview's sources come through the engine's picture provider.
        PictureProvider::install(engine);
        return registryObjectForQml<FilePreviewState>();
    }
};

struct PreviewDownloadForeign
{
    // Q_GADGET gives the plain struct the meta-object from which the QML_ macros are read.
    Q_GADGET
    QML_FOREIGN(PreviewDownload)
    QML_NAMED_ELEMENT(PreviewDownload)
    QML_UNCREATABLE("FilePreviewState.activeDownload")
};

class TextPreviewLoaderForQml : public TextPreviewLoader
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TextPreviewLoader)
public:
    explicit TextPreviewLoaderForQml(QObject *parent = nullptr)
        : TextPreviewLoader(registryObjectForQml<FilePreviewState>(), parent)
    {
    }
};

class PdfPreviewLoaderForQml : public PdfPreviewLoader
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PdfPreviewLoader)
public:
    explicit PdfPreviewLoaderForQml(QObject *parent = nullptr)
        : PdfPreviewLoader(registryObjectForQml<FilePreviewState>(), parent)
    {
    }
};

class MediaPreviewLoaderForQml : public MediaPreviewLoader
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MediaPreviewLoader)
public:
    explicit MediaPreviewLoaderForQml(QObject *parent = nullptr)
        : MediaPreviewLoader(registryObjectForQml<FilePreviewState>(), parent)
    {
    }
};

// moc needs the QObject base to come first, before the parser interface.
class ImagePreviewLoaderForQml : public ImagePreviewLoader, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(ImagePreviewLoader)
public:
    explicit ImagePreviewLoaderForQml(QObject *parent = nullptr)
        : ImagePreviewLoader(registryObjectForQml<FilePreviewState>(), parent)
    {
    }
    // The engine is not yet known in the constructor; classBegin is the earliest hook where
    // qmlEngine(this) works, and it runs before any property is set.
    void classBegin() override { PictureProvider::install(qmlEngine(this)); }
    void componentComplete() override {}
};

// Unlike the loaders, this one works from the drive's state.
class PreviewNeighboursForQml : public PreviewNeighbours
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PreviewNeighbours)
public:
    explicit PreviewNeighboursForQml(QObject *parent = nullptr)
        : PreviewNeighbours(registryObjectForQml<DriveState>(), parent)
    {
    }
};

struct PdfZoomForeign
{
    Q_GADGET
    QML_FOREIGN(PdfZoom)
    QML_NAMED_ELEMENT(PdfZoom)
};
