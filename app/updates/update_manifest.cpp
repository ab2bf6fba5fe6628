/*
 * Turns the text of an update manifest into an UpdateManifest and supplies the helpers that judge
 * it. parse bounds the size, then fromJson fills the app switch, the settings and one
 * PlatformRelease per known platform key. A field that is missing or of an unusable type falls
 * back to its default or to none, so only a text that is too long, malformed or not an object
 * fails as a whole. Version comparison and installer naming work on the values read here and keep
 * no state.
 */
#include "updates/update_manifest.h"

#include "core/json_fields.h"
#include "core/text_helpers.h"

#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

/// "Anything but false": only a JSON false turns a switch off.
static bool onUnlessFalse(const Json &j, const char *key)
{
    // The text "false", the number 0, null and a missing key all leave the switch on.
    const auto it = j.find(key);
    return !(it != j.end() && it->is_boolean() && !it->get<bool>());
}

static const Json &objectOrEmpty(const Json &j, const char *key)
{
    // Static because a reference is returned: it must outlive the call. In the other case the
    // reference points into j, so j has to outlive its use.
    static const Json empty = Json::object();
    const auto it = j.find(key);
    return it != j.end() && it->is_object() ? *it : empty;
}

UpdateSettings UpdateSettings::fromJson(const Json &j)
{
    UpdateSettings s;
    if (!j.is_object())
        return s;
    s.checkOnStart = onUnlessFalse(j, "check_on_start");
    s.showReleaseNotes = onUnlessFalse(j, "show_release_notes");
    s.allowSkip = onUnlessFalse(j, "allow_skip");
    // Clamped while still 64 bits wide, so the narrowing to int cannot wrap: 0 becomes 1 and
    // 100000 becomes 35000.
    if (const auto minutes = jsonfield::intConvertingOrNone(j, "cache_duration_minutes"))
        s.cacheDurationMinutes = static_cast<int>(std::clamp<qint64>(*minutes, minCacheMinutes, maxCacheMinutes));
    return s;
}

std::optional<QString> PlatformRelease::validDigest() const
{
    // A missing digest and a malformed one give the same answer, so callers have a single case to
    // handle.
    if (!sha256)
        return std::nullopt;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString lower = sha256->toLower();
    if (!hex.match(lower).hasMatch())
        return std::nullopt;
    return lower;
}

PlatformRelease PlatformRelease::fromJson(const Json &j)
{
    PlatformRelease r;
    r.enabled = onUnlessFalse(j, "enabled");
    // Shown in the dialog, the menu tile and the notices: one line of plain text.
    r.latestVersion = plainName(jsonfield::textConverting(j, "latest_version").value_or(r.latestVersion)).trimmed();
    r.minVersion = jsonfield::textConverting(j, "min_version");
    const auto force = j.find("force_update");
    // The reverse of onUnlessFalse: only a JSON true forces the update, so a mistyped value cannot
    // lock users into a required one.
    r.forceUpdate = force != j.end() && force->is_boolean() && force->get<bool>();
    r.releaseDate = jsonfield::textOrNone(j, "release_date");
    if (const auto notes = j.find("release_notes"); notes != j.end() && notes->is_array()) {
        // Each note is one bulleted line: no direction override may reorder it (or the
        // dialog around it), and no control character reaches the screen.
        for (const Json &note : *notes)
            r.releaseNotes.append(plainName(note.is_string() ? toQt(note.get<std::string>()) : toQt(note.dump())));
    }
    const Json &download = objectOrEmpty(j, "download");
    // Without a type the release stays "store", for which isDirect() is false and the address goes
    // to the browser.
    r.downloadType = jsonfield::textOrNone(download, "type").value_or(r.downloadType);
    r.downloadUrl = jsonfield::textOrNone(download, "url").value_or(QString());
    const Json &file = objectOrEmpty(j, "file");
    r.fileName = jsonfield::textOrNone(file, "name");
    // Taken as it comes, even negative; UpdateState::fileSize() reports a negative size as
    // unknown.
    r.fileSize = jsonfield::intConvertingOrNone(file, "size");
    r.sha256 = jsonfield::textOrNone(file, "sha256");
    return r;
}

const PlatformRelease *UpdateManifest::release(const QString &platform) const
{
    const auto it = releases.find(platform);
    // Points into the map, so it is valid only while this manifest lives and its releases stay
    // unchanged.
    return it == releases.end() ? nullptr : &it->second;
}

UpdateManifest UpdateManifest::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("the update manifest is not a JSON object");
    UpdateManifest m;
    m.updateCheck = onUnlessFalse(objectOrEmpty(j, "app"), "update_check");
    m.settings = UpdateSettings::fromJson(objectOrEmpty(j, "settings"));
    for (const char *platform : {"android", "ios", "windows", "macos", "linux"}) {
        // A platform left out here makes release() return null, which UpdateState resolves to up
        // to date.
        const auto it = j.find(platform);
        if (it != j.end() && it->is_object())
            m.releases.emplace(QString::fromLatin1(platform), PlatformRelease::fromJson(*it));
    }
    return m;
}

UpdateManifest UpdateManifest::parse(const QByteArray &text)
{
    // Measured before parsing, so an oversized text costs no parsing work; this covers text from
    // the cache as well as a fresh answer.
    if (text.size() > maxBytes)
        throw std::runtime_error("the update manifest is too large");
    try {
        // JSON errors are rethrown as std::runtime_error, the type the other failures here already
        // have.
        return fromJson(parseJson(text));
    } catch (const Json::exception &e) {
        throw std::runtime_error(std::string("the update manifest is malformed: ") + e.what());
    }
}

/// The numbers of a version: text before "+", split at ".", digits only.
static QStringList versionParts(const QString &version)
{
    QStringList parts;
    // Empty pieces are kept and count as 0, so "1..2" gives 1, 0, 2 and an empty version gives a
    // single 0.
    for (const QString &piece : version.section(QLatin1Char('+'), 0, 0).split(QLatin1Char('.'))) {
        QString digits;
        for (const QChar c : piece)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        // Compared as digit texts, so a part of any length cannot overflow.
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        parts.append(digits.isEmpty() ? QStringLiteral("0") : digits);
    }
    return parts;
}

int compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = versionParts(a);
    const QStringList pb = versionParts(b);
    // The shorter version is padded with zeros, which makes 1.1 equal to 1.1.0.
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString x = i < pa.size() ? pa.at(i) : QStringLiteral("0");
        const QString y = i < pb.size() ? pb.at(i) : QStringLiteral("0");
        // Without leading zeros the longer digit text is the larger number, so 10 beats 9. At
        // equal length the text order is the numeric order.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int c = x.compare(y); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

QString currentUpdatePlatform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

/// The last segment of a name or path, with control characters dropped; empty when
/// nothing usable is left.
static QString plainFileName(const QString &text)
{
    QString name = text;
    // Both separators count on every platform: "..\dir/setup.exe" is cut to "setup.exe".
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    QString clean;
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format && c != QLatin1Char(':'))
            clean.append(c);
    clean = clean.trimmed();
    // Leading dots go, so ".." ends up empty and ".setup" becomes "setup"; the result can be
    // neither a parent folder nor a dot file.
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    return clean.left(200);
}

QString installerFileName(const PlatformRelease &release)
{
    QString name;
    if (release.fileName)
        name = plainFileName(*release.fileName);
    // Also reached when the manifest gave a name but nothing of it survived the cleaning.
    // QUrl::path() leaves out the query and decodes percent escapes, so an encoded slash is cut
    // like a plain one.
    if (name.isEmpty())
        name = plainFileName(QUrl(release.downloadUrl).path());
    return name.isEmpty() ? QStringLiteral("abrinak-update") : name;
}
