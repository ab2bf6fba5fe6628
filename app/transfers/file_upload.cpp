/*
 * Describes a local file queued for upload and derives a stable text key for it. Construction
 * records whether the path is a regular file and how long it is; the fingerprint is built from
 * that size on the first request and then cached. The key joins the slug of the file name, the
 * MIME type and the size. Only path and parent folder are saved as JSON, so a restored upload
 * looks at the disk again.
 */
#include "transfers/file_upload.h"

#include "core/json_fields.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

// The name is taken from the member, because the parameter has already been moved from by then.
FileUpload::FileUpload(QString path, std::optional<QString> parentId)
    : _path(std::move(path))
    , _parentId(std::move(parentId))
    , _fileName(QFileInfo(_path).fileName())
{
    const QFileInfo info(_path);
    // A directory counts as not existing here, so it never gets a fingerprint.
    _existed = info.exists() && info.isFile();
    if (_existed)
        _size = info.size();
}

const std::optional<QString> &FileUpload::fingerprint() const
{
    // Existence is not checked again: a file that appears after construction still has no key.
    if (_existed && !_fingerprint)
        _fingerprint = uploadFingerprint(_path, sizeBytes());
    return _fingerprint;
}

qint64 FileUpload::sizeBytes() const
{
    // An empty optional means "not read yet", which keeps a known size of 0 from being looked up
    // again.
    if (!_size) {
        const QFileInfo info(_path);
        _size = info.exists() ? info.size() : 0;
    }
    return *_size;
}

Json FileUpload::toJson() const
{
    Json j = Json::object();
    j["path"] = _path.toStdString();
    j["parentId"] = _parentId ? Json(_parentId->toStdString()) : Json(nullptr);
    return j;
}

FileUpload FileUpload::fromJson(const Json &j)
{
    const QString path = toQt(j.at("path").get<std::string>());
    return FileUpload(path, jsonfield::textOrNone(j, "parentId"));
}

static const QHash<QChar, QString> &transliterations()
{
    static const QHash<QChar, QString> table = [] {
        QHash<QChar, QString> t;
        // Each character of `from` maps to the whole of `to`, so one letter can become several, as
        // "æ" becomes "ae".
        const auto add = [&t](const char16_t *from, const char *to) {
            for (const char16_t *c = from; *c; ++c)
                t.insert(QChar(*c), QString::fromLatin1(to));
        };
        add(u"àáâãäåāăą", "a");
        add(u"ÀÁÂÃÄÅĀĂĄ", "A");
        add(u"çćĉċč", "c");
        add(u"ÇĆĈĊČ", "C");
        add(u"ďđð", "d");
        add(u"ĎĐÐ", "D");
        add(u"èéêëēĕėęě", "e");
        add(u"ÈÉÊËĒĔĖĘĚ", "E");
        add(u"ĝğġģ", "g");
        add(u"ĜĞĠĢ", "G");
        add(u"ĥħ", "h");
        add(u"ĤĦ", "H");
        add(u"ìíîïĩīĭįı", "i");
        add(u"ÌÍÎÏĨĪĬĮİ", "I");
        add(u"ĵ", "j");
        add(u"Ĵ", "J");
        add(u"ķ", "k");
        add(u"Ķ", "K");
        add(u"ĺļľŀł", "l");
        add(u"ĹĻĽĿŁ", "L");
        add(u"ñńņňŉ", "n");
        add(u"ÑŃŅŇ", "N");
        add(u"òóôõöøōŏő", "o");
        add(u"ÒÓÔÕÖØŌŎŐ", "O");
        add(u"ŕŗř", "r");
        add(u"ŔŖŘ", "R");
        add(u"śŝşš", "s");
        add(u"ŚŜŞŠ", "S");
        add(u"ţťŧ", "t");
        add(u"ŢŤŦ", "T");
        add(u"ùúûüũūŭůűų", "u");
        add(u"ÙÚÛÜŨŪŬŮŰŲ", "U");
        add(u"ŵ", "w");
        add(u"Ŵ", "W");
        add(u"ýÿŷ", "y");
        add(u"ÝŸŶ", "Y");
        add(u"źżž", "z");
        add(u"ŹŻŽ", "Z");
        add(u"æ", "ae");
        add(u"Æ", "AE");
        add(u"œ", "oe");
        add(u"Œ", "OE");
        add(u"ß", "ss");
        add(u"þ", "th");
        add(u"Þ", "TH");
        add(u"&", "and");
        add(u"@", "at");
        add(u"%", "percent");
        add(u"$", "dollar");
        add(u"€", "euro");
        add(u"£", "pound");
        return t;
    }();
    return table;
}

// Transliterates first, then collapses spaces, then filters: " Año & Co.pdf" becomes "ano and
// co.pdf", then "ano-and-copdf".
QString slugify(const QString &text)
{
    const QString lowered = text.trimmed().toLower();
    QString replaced;
    for (const QChar c : lowered) {
        auto it = transliterations().constFind(c);
        replaced += it != transliterations().constEnd() ? it->toLower() : QString(c);
    }
    // Runs of white space become one space.
    QString collapsed;
    bool inSpace = false;
    for (const QChar c : replaced) {
        if (c.isSpace()) {
            if (!inSpace)
                collapsed += QLatin1Char(' ');
            inSpace = true;
        } else {
            collapsed += c;
            inSpace = false;
        }
    }
    // Filtering comes after collapsing, so a dropped character between two spaces leaves both: "a
    // . b" gives "a--b".
    QString out;
    for (const QChar c : collapsed) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-' || u == ' ';
        if (keep)
            out += u == ' ' ? QLatin1Char('-') : c;
    }
    return out;
}

QString uploadMimeType(const QString &path)
{
    static const QMimeDatabase db;
    // Matches on the name alone; the file is not opened and need not exist.
    const QList<QMimeType> types = db.mimeTypesForFileName(QFileInfo(path).fileName());
    if (types.isEmpty())
        return QStringLiteral("null");
    return types.first().name();
}

QString uploadFingerprint(const QString &path, qint64 size)
{
    // "My File.txt" of 12 bytes gives "zu-upload|my-filetxt|text/plain|12" before encoding. The
    // folder is left out, so moving the file keeps its key. The slug cannot contain the separator.
    const QString text = QStringList{QStringLiteral("zu-upload"), slugify(QFileInfo(path).fileName()),
                                     uploadMimeType(path), QString::number(size)}
                             .join(QLatin1Char('|'));
    return QString::fromLatin1(text.toUtf8().toBase64());
}
