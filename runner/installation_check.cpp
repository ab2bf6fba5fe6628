#include "installation_check.h"

#include <QDirIterator>
#include <QMediaFormat>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSqlDatabase>

#include <cstdio>

namespace {

int failures = 0;

void report(const QString &what)
{
    std::fprintf(stderr, "cannot load: %s\n", qPrintable(what));
    ++failures;
}

/// Every QML file of the app compiled: its imports are resolved, their plugins
/// loaded and the types it names found. Nothing is created.
int checkComponents()
{
    // As the app starts: the style decides which controls the imports resolve to.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    int count = 0;
    QDirIterator it(QStringLiteral(":/qt/qml/Abrinak"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path), QQmlComponent::PreferSynchronous);
        // Resources load at once; a component still loading would be a remote import.
        if (component.isLoading())
            report(path + QStringLiteral(": still loading"));
        else if (component.isError())
            report(component.errorString().trimmed());
        ++count;
    }
    if (count == 0)
        report(QStringLiteral("the program's own QML (none found in its resources)"));
    return count;
}

/// The decoders the video and audio previews rely on, as the media back end reports them.
void checkMedia()
{
    QMediaFormat any; // (the queries are not const in Qt 6.4)
    const QList<QMediaFormat::FileFormat> files = any.supportedFileFormats(QMediaFormat::Decode);
    const QList<QMediaFormat::VideoCodec> video = any.supportedVideoCodecs(QMediaFormat::Decode);
    const QList<QMediaFormat::AudioCodec> audio = any.supportedAudioCodecs(QMediaFormat::Decode);
    if (!files.contains(QMediaFormat::Wave))
        report(QStringLiteral("the media back end's WAV reader"));
    if (!video.contains(QMediaFormat::VideoCodec::H264))
        report(QStringLiteral("the media back end's H.264 decoder"));
    for (const auto &[codec, name] : {std::pair{QMediaFormat::AudioCodec::MP3, "MP3"},
                                      std::pair{QMediaFormat::AudioCodec::AAC, "AAC"},
                                      std::pair{QMediaFormat::AudioCodec::Vorbis, "Vorbis"}}) {
        if (!audio.contains(codec))
            report(QStringLiteral("the media back end's %1 decoder").arg(QLatin1String(name)));
    }
}

} // namespace

int checkInstallation()
{
    failures = 0;
    const int components = checkComponents();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        report(QStringLiteral("the SQLite driver of Qt SQL (QSQLITE)"));
    checkMedia();
    if (failures > 0) {
        std::fprintf(stderr, "%d thing(s) could not be loaded\n", failures);
        return 1;
    }
    std::printf("installation: %d QML files, the SQLite driver and the media decoders load\n", components);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
