#include "icon_images.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcUi, "abrinak.ui")

namespace {
constexpr int defaultIconSize = 24;
// Serves as the host in url() and as the registered name in create(); the two must match for the
// engine to find the provider.
const QString providerId = QStringLiteral("icon");

QString assetPath(const QString &stem)
{
    return QStringLiteral(":/assets/icons/") + stem + QStringLiteral(".svg");
}
} // namespace

IconImageProvider::IconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

// "home.svg" and "home" both give "home"; "a/b" and "../b" give an empty text, which callers treat
// as no icon.
QString IconImageProvider::assetStem(const QString &name)
{
    QString stem = name;
    if (stem.endsWith(QLatin1String(".svg")))
        stem.chop(4);
    if (stem.isEmpty() || stem.contains(QLatin1Char('/')) || stem.contains(QLatin1Char('\\'))
        || stem.contains(QLatin1String("..")))
        return {};
    return stem;
}

QImage IconImageProvider::render(const QString &name, const QColor &tint, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QString stem = assetStem(name);
    if (stem.isEmpty() || !QFile::exists(assetPath(stem))) {
        qCWarning(lcUi) << "No icon asset named" << name;
        return image;
    }
    QSvgRenderer svg(assetPath(stem));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn at the size in both directions, as the icon loader promises.
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    if (tint.isValid() && tint.alpha() > 0) {
        // SourceIn keeps the alpha already drawn and replaces the colour, so a half-covered edge
        // pixel becomes the tint at half strength and the background stays transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    p.end();
    return image;
}

QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // For "home?color=ff336699" the name is "home" and the tint is read from "#ff336699". Without
    // a query the tint stays invalid and render leaves the colours alone.
    const qsizetype q = id.indexOf(QLatin1Char('?'));
    const QString name = QUrl::fromPercentEncoding(id.left(q < 0 ? id.size() : q).toUtf8());
    QColor tint;
    if (q >= 0) {
        const QUrlQuery query(id.mid(q + 1));
        const QString c = query.queryItemValue(QStringLiteral("color"));
        if (!c.isEmpty())
            tint = QColor::fromString(QLatin1Char('#') + c);
    }
    // A missing side is copied from the other, so 48x0 becomes 48x48; with both missing the icon
    // is 24x24.
    QSize s = requestedSize;
    if (s.width() <= 0 && s.height() <= 0)
        s = QSize(defaultIconSize, defaultIconSize);
    else if (s.width() <= 0)
        s.setWidth(s.height());
    else if (s.height() <= 0)
        s.setHeight(s.width());
    if (size)
        *size = s;
    return render(name, tint, s);
}

IconImages::IconImages(QObject *parent)
    : QObject(parent)
{
}

IconImages *IconImages::create(QQmlEngine *engine, QJSEngine *)
{
    // The engine takes ownership of the provider, and the check keeps it to one per engine.
    if (engine && !engine->imageProvider(providerId))
        engine->addImageProvider(providerId, new IconImageProvider());
    return new IconImages();
}

QUrl IconImages::url(const QString &name, const QColor &color) const
{
    const QString stem = IconImageProvider::assetStem(name);
    if (stem.isEmpty())
        return {};
    QUrl u;
    u.setScheme(QStringLiteral("image"));
    u.setHost(providerId);
    u.setPath(QLatin1Char('/') + stem);
    if (color.isValid() && color.alpha() > 0) {
        // Hex digits only (#AARRGGBB without '#'), so the address needs no escaping.
        u.setQuery(QStringLiteral("color=") + color.name(QColor::HexArgb).mid(1));
    }
    return u;
}

bool IconImages::exists(const QString &name) const
{
    const QString stem = IconImageProvider::assetStem(name);
    return !stem.isEmpty() && QFile::exists(assetPath(stem));
}
