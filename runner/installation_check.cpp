#include "installation_check.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSqlDatabase>

#include <cstdio>
#include <memory>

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

/// The decoders the video and audio previews rely on, as the media back end reports
/// them. Asked through QML, as the previews use it: linked into the program, Qt
/// Multimedia (and the audio libraries under it) would load at every start.
void checkMedia()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml
import QtMultimedia
QtObject {
    property mediaFormat format
    function missing() {
        const files = format.supportedFileFormats(MediaFormat.Decode);
        const video = format.supportedVideoCodecs(MediaFormat.Decode);
        const audio = format.supportedAudioCodecs(MediaFormat.Decode);
        const out = [];
        if (files.indexOf(MediaFormat.Wave) < 0)
            out.push("the media back end's WAV reader");
        if (video.indexOf(MediaFormat.VideoCodec.H264) < 0)
            out.push("the media back end's H.264 decoder");
        for (const [codec, name] of [[MediaFormat.AudioCodec.MP3, "MP3"], [MediaFormat.AudioCodec.AAC, "AAC"],
                                     [MediaFormat.AudioCodec.Vorbis, "Vorbis"]]) {
            if (audio.indexOf(codec) < 0)
                out.push("the media back end's " + name + " decoder");
        }
        return out;
    }
}
)",
                      QUrl(QStringLiteral("qrc:/installation-check/MediaCheck.qml")));
    const std::unique_ptr<QObject> check(component.create());
    if (!check) {
        report(QStringLiteral("Qt Multimedia's QML module: ") + component.errorString().trimmed());
        return;
    }
    QVariant missing;
    QMetaObject::invokeMethod(check.get(), "missing", Q_RETURN_ARG(QVariant, missing));
    for (const QString &what : missing.toStringList())
        report(what);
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
