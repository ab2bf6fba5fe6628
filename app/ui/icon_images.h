#pragma once
#include <QColor>
#include <QObject>
#include <QQuickImageProvider>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

/// Renders the app's SVG icons ("qrc:/assets/icons/NAME.svg") at the requested size
/// and tints them: image://icon/NAME?color=aarrggbb. Without a colour the icon keeps
/// its own colours. Rendering in C++ keeps tinting independent of shader support,
/// so it works the same on the software renderer.
class IconImageProvider : public QQuickImageProvider
{
public:
    IconImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    /// The rendered icon; an empty (transparent) image when the asset does not exist.
    [[nodiscard]] static QImage render(const QString &name, const QColor &tint, const QSize &size);
    /// An icon name as asset file stem: a trailing ".svg" is dropped; names that
    /// could leave the icon folder give an empty text.
    [[nodiscard]] static QString assetStem(const QString &name);
};

/// The QML side of the icon loader. Creating it installs the "icon" image provider
/// on the engine, so any engine that shows an Icon has the provider.
class IconImages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static IconImages *create(QQmlEngine *engine, QJSEngine *);

    /// image://icon/ address of a tinted icon; a transparent colour means untinted.
    Q_INVOKABLE QUrl url(const QString &name, const QColor &color) const;
    /// Whether the asset of an icon exists.
    Q_INVOKABLE bool exists(const QString &name) const;

private:
    // Private so that QML can only make it through create().
    explicit IconImages(QObject *parent = nullptr);
};
