#include "file_tile_face.h"

#include "thumbnail_store.h"
#include "ui/icon_images.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtMath>

FileTileFace::FileTileFace(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

FileTileFace::~FileTileFace()
{
    if (_store && !_pictureKey.isEmpty())
        _store->release(_pictureKey);
}

void FileTileFace::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    _store = ThumbnailStore::forEngine(qmlEngine(this));
    if (_store) {
        connect(_store, &ThumbnailStore::arrived, this, [this](const QString &key) {
            if (key != _pictureKey)
                return;
            takePicture();
            Q_EMIT changed();
            update();
        });
    }
    claimPicture();
}

void FileTileFace::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The picture is decoded in device pixels: another window or screen may ask for another size.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        claimPicture();
}

void FileTileFace::claimPicture()
{
    if (!_store)
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    ThumbnailStore::Request r;
    r.url = _pictureUrl;
    r.svg = _pictureSvg;
    r.entryId = qint64(_entryId);
    r.pixels = (_pictureRect.size() * dpr).toSize();
    const QString key = _pictureUrl.isEmpty() || r.pixels.isEmpty() ? QString() : ThumbnailStore::keyOf(r);
    if (key == _pictureKey)
        return;
    // The new claim first: a picture shown again is then never dropped in between.
    if (!key.isEmpty())
        _store->claim(r);
    if (!_pictureKey.isEmpty())
        _store->release(_pictureKey);
    _pictureKey = key;
    takePicture();
}

void FileTileFace::takePicture()
{
    if (_pictureKey.isEmpty()) {
        _picture = {};
        return;
    }
    _picture = _store->picture(_pictureKey);
}

QString FileTileFace::pictureSource() const
{
    if (_pictureKey.isEmpty())
        return {};
    switch (_picture.source) {
    case ThumbnailStore::Source::Loading: return QStringLiteral("loading");
    case ThumbnailStore::Source::Network: return QStringLiteral("network");
    case ThumbnailStore::Source::LocalCopy: return QStringLiteral("localCopy");
    case ThumbnailStore::Source::Placeholder: return QStringLiteral("placeholder");
    }
    return {};
}

QImage FileTileFace::icon(int pixels) const
{
    // A screenful of tiles shows a handful of kinds of file: each icon is drawn
    // from its vector once, not on every tile it is painted on.
    static QCache<QString, QImage> drawn(64);
    const QString key = _iconName + QLatin1Char('|') + _iconColor.name(QColor::HexArgb) + QLatin1Char('|')
        + QString::number(pixels);
    if (const QImage *hit = drawn.object(key))
        return *hit;
    auto *image = new QImage(IconImageProvider::render(_iconName, _iconColor, QSize(pixels, pixels)));
    const QImage copy = *image;
    drawn.insert(key, image);
    return copy;
}

void FileTileFace::paint(QPainter *painter)
{
    const QSizeF box = size();
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // The border lies inside the box, as a rectangle item's does.
    const qreal inset = _borderWidth / 2;
    const QRectF outline = QRectF(QPointF(0, 0), box).adjusted(inset, inset, -inset, -inset);
    painter->setPen(_borderWidth > 0 ? QPen(_border, _borderWidth) : QPen(Qt::NoPen));
    painter->setBrush(_fill);
    painter->drawRoundedRect(outline, qMax<qreal>(0, _radius - inset), qMax<qreal>(0, _radius - inset));

    if (_footerHeight > 0)
        // Between the borders, so a focus border stays whole.
        painter->fillRect(QRectF(_borderWidth, box.height() - _footerHeight - 1, box.width() - 2 * _borderWidth, 1),
                          _separator);

    if (!_pictureKey.isEmpty()) {
        // Its own copy (shared, not copied): the store may drop a picture from
        // memory while a tile still shows it, and painting may run on the render thread.
        if (!_picture.image.isNull())
            painter->drawImage(_pictureRect, _picture.image);
    } else if (!_iconName.isEmpty() && _iconSize > 0 && !_pictureRect.isEmpty()) {
        const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const QImage image = icon(qCeil(_iconSize * dpr));
        const QPointF c = _pictureRect.center();
        painter->drawImage(QRectF(c.x() - _iconSize / 2, c.y() - _iconSize / 2, _iconSize, _iconSize), image);
    }

    if (!_name.isEmpty() && !_nameRect.isEmpty()) {
        painter->setFont(_nameFont);
        painter->setPen(_nameColor);
        QTextOption option;
        option.setTextDirection(_rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment((_rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        option.setWrapMode(QTextOption::NoWrap);
        // Elided at its end when it does not fit.
        painter->drawText(_nameRect, QFontMetricsF(_nameFont).elidedText(_name, Qt::ElideRight, _nameRect.width()),
                          option);
    }
}
