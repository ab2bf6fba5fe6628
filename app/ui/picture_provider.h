#pragma once
// The QML engine's one way to pictures from outside: "image://abrinak-picture/KEY"
// (keys from pictures::sourceFor) fetched through the engine's network access
// manager (so through its disk cache) with the cap of the key, or read from a
// local copy, and decoded within the bound, off the GUI thread (core/pictures.h).
// Failures name no address: the addresses carry the access token.
#include "core/pictures.h"

#include <QObject>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;

class PictureProvider : public QQuickAsyncImageProvider
{
public:
    explicit PictureProvider(QQmlEngine *engine);
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
    /// Adds the provider to the engine once.
    static void install(QQmlEngine *engine);

private:
    QPointer<QQmlEngine> _engine;
};

/// The QML side: Pictures.source(address) gives the picture's source. Creating it
/// installs the provider, so any engine that shows a picture has it.
class PictureSources : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Pictures)
    QML_SINGLETON
public:
    static PictureSources *create(QQmlEngine *engine, QJSEngine *);

    /// The source of a thumbnail or an avatar (http, https or a local file); empty
    /// for any other address.
    Q_INVOKABLE QString source(const QString &address) const;

private:
    explicit PictureSources(QObject *parent = nullptr);
};
