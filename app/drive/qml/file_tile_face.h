#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "thumbnail_store.h"

/// What a grid tile draws of its own, painted once into an image and kept until
/// one of these properties changes: the rounded box with its border, the line
/// above the footer, the entry's name, and the picture (from the thumbnail
/// store) or, for entries without one, the file-type icon. The grid paints a screenful of tiles every frame it scrolls;
/// drawn as separate items (a rounded box is a path filled anew every frame) they
/// cost several times as much as one kept image each.
class FileTileFace : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
    /// Height of the footer; the separator line lies just above it.
    Q_PROPERTY(qreal footerHeight READ footerHeight WRITE setFooterHeight NOTIFY changed)
    Q_PROPERTY(QColor separatorColor READ separatorColor WRITE setSeparatorColor NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QFont nameFont READ nameFont WRITE setNameFont NOTIFY changed)
    Q_PROPERTY(QColor nameColor READ nameColor WRITE setNameColor NOTIFY changed)
    /// The name's box, in the face's coordinates; the name is elided at its end.
    Q_PROPERTY(QRectF nameRect READ nameRect WRITE setNameRect NOTIFY changed)
    /// A right-to-left layout: the name is aligned to the box's right side.
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY changed)
    /// File-type icon (asset name) drawn centred in the picture's box; none when empty.
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY changed)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor NOTIFY changed)
    Q_PROPERTY(qreal iconSize READ iconSize WRITE setIconSize NOTIFY changed)
    /// The picture's box, in the face's coordinates (the icon's centre is its centre).
    Q_PROPERTY(QRectF pictureRect READ pictureRect WRITE setPictureRect NOTIFY changed)
    /// An image entry's thumbnail address; none for other entries.
    Q_PROPERTY(QUrl pictureUrl READ pictureUrl WRITE setPictureUrl NOTIFY changed)
    Q_PROPERTY(bool pictureSvg READ pictureSvg WRITE setPictureSvg NOTIFY changed)
    /// The entry shown (its stored copy stands in for a picture the network lacks).
    Q_PROPERTY(double entryId READ entryId WRITE setEntryId NOTIFY changed)
    /// Where the picture drawn comes from: "", "loading", "network", "localCopy", "placeholder".
    Q_PROPERTY(QString pictureSource READ pictureSource NOTIFY changed)
public:
    ~FileTileFace() override;
    explicit FileTileFace(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    [[nodiscard]] qreal radius() const { return _radius; }
    void setRadius(qreal v) { set(_radius, v); }
    [[nodiscard]] QColor fillColor() const { return _fill; }
    void setFillColor(const QColor &v) { set(_fill, v); }
    [[nodiscard]] QColor borderColor() const { return _border; }
    void setBorderColor(const QColor &v) { set(_border, v); }
    [[nodiscard]] qreal borderWidth() const { return _borderWidth; }
    void setBorderWidth(qreal v) { set(_borderWidth, v); }
    [[nodiscard]] qreal footerHeight() const { return _footerHeight; }
    void setFooterHeight(qreal v) { set(_footerHeight, v); }
    [[nodiscard]] QColor separatorColor() const { return _separator; }
    void setSeparatorColor(const QColor &v) { set(_separator, v); }
    [[nodiscard]] QString name() const { return _name; }
    void setName(const QString &v) { set(_name, v); }
    [[nodiscard]] QFont nameFont() const { return _nameFont; }
    void setNameFont(const QFont &v) { set(_nameFont, v); }
    [[nodiscard]] QColor nameColor() const { return _nameColor; }
    void setNameColor(const QColor &v) { set(_nameColor, v); }
    [[nodiscard]] QRectF nameRect() const { return _nameRect; }
    void setNameRect(const QRectF &v) { set(_nameRect, v); }
    [[nodiscard]] bool rightToLeft() const { return _rtl; }
    void setRightToLeft(bool v) { set(_rtl, v); }
    [[nodiscard]] QString iconName() const { return _iconName; }
    void setIconName(const QString &v) { set(_iconName, v); }
    [[nodiscard]] QColor iconColor() const { return _iconColor; }
    void setIconColor(const QColor &v) { set(_iconColor, v); }
    [[nodiscard]] qreal iconSize() const { return _iconSize; }
    void setIconSize(qreal v) { set(_iconSize, v); }
    [[nodiscard]] QRectF pictureRect() const { return _pictureRect; }
    void setPictureRect(const QRectF &v) { set(_pictureRect, v, true); }
    [[nodiscard]] QUrl pictureUrl() const { return _pictureUrl; }
    void setPictureUrl(const QUrl &v) { set(_pictureUrl, v, true); }
    [[nodiscard]] bool pictureSvg() const { return _pictureSvg; }
    void setPictureSvg(bool v) { set(_pictureSvg, v, true); }
    [[nodiscard]] double entryId() const { return _entryId; }
    void setEntryId(double v) { set(_entryId, v, true); }
    [[nodiscard]] QString pictureSource() const;

Q_SIGNALS:
    void changed();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    template <typename T>
    void set(T &field, const T &value, bool picture = false)
    {
        if (field == value)
            return;
        field = value;
        if (picture)
            claimPicture();
        Q_EMIT changed();
        update();
    }
    /// Claims the picture now shown (when it changed) from the store and gives back the last.
    void claimPicture();
    void takePicture();
    [[nodiscard]] QImage icon(int pixels) const;

    qreal _radius = 0;
    QColor _fill = Qt::white;
    QColor _border = Qt::transparent;
    qreal _borderWidth = 0;
    qreal _footerHeight = 0;
    QColor _separator = Qt::transparent;
    QString _name;
    QFont _nameFont;
    QColor _nameColor = Qt::black;
    QRectF _nameRect;
    bool _rtl = false;
    QString _iconName;
    QColor _iconColor = Qt::transparent;
    qreal _iconSize = 0;
    QRectF _pictureRect;
    QUrl _pictureUrl;
    bool _pictureSvg = false;
    double _entryId = 0;
    // Guarded: the store belongs to the engine, which may go first at shutdown.
    QPointer<ThumbnailStore> _store;
    QString _pictureKey;
    ThumbnailStore::Picture _picture;
};
