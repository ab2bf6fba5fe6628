#include "app_targets.h"

#include "auth/user.h"
#include "core/app_http_client.h"
#include "core/bootstrap_data.h"
#include "core/json.h"
#include "core/local_storage.h"
#include "core/pictures.h"
#include "entries/file_entries_api.h"
#include "entries/file_entry.h"
#include "hand_off.h"
#include "preview/preview_text.h"
#include "transfers/download_manager.h"
#include "transfers/streamed_upload.h"
#include "transfers/transfer_queue.h"
#include "transfers/upload_manager.h"
#include "updates/update_manifest.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdlib>
#include <exception>
#include <memory>

// Drives the upload's answer parser as the socket would, without a socket.
struct StreamedUploadFuzzAccess
{
    static void feed(StreamedUpload &upload, const QByteArray &piece) { upload.consume(piece); }
};

namespace fuzztargets {

namespace {

/// Runs one parse; an exception is the parser refusing the input, which is fine.
template<class F>
void guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &) {
    }
}

struct QueueRig
{
    QTemporaryDir dir;
    LocalStorage storage;
    // A backend address nothing listens on: the restore must never reach it anyway.
    AppHttpClient client{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("v1")};
    FileEntriesApi api{&client, &storage};

    QueueRig()
    {
        storage.permanent = LocalStorageAdapter(dir.filePath(QStringLiteral("permanent")));
        storage.temporary = LocalStorageAdapter(dir.filePath(QStringLiteral("temporary")));
        QDir().mkpath(storage.permanent.path());
        QDir().mkpath(storage.temporary.path());
        client.setAccessToken(QStringLiteral("fuzz-token"));
    }
};

QueueRig *queueRig = nullptr;

} // namespace

void init()
{
    // The parsers log what they skip; at millions of inputs that is only noise.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    qputenv("QT_FATAL_WARNINGS", "0");
    if (!queueRig)
        queueRig = new QueueRig;
}

void fuzzEntryJson(const QByteArray &input)
{
    guarded([&] {
        const FileEntry e = FileEntry::fromRawJson(input);
        // What the app stores is read back by the same parser.
        (void)FileEntry::fromRawJson(e.toRawJson());
        (void)FileEntry::fromJson(e.toJson(true));
    });
}

void fuzzBootstrapAnswer(const QByteArray &input)
{
    guarded([&] {
        const BootstrapDataResponse r = BootstrapDataResponse::fromJson(parseJson(input));
        for (const BackendLocale &l : r.data.locales)
            (void)BackendLocale::fromRawJson(l.toRawJson());
    });
}

void fuzzLocalizationAnswer(const QByteArray &input)
{
    // The same steps as the delegate that loads a language: the answer's
    // "localization" member, its "model" and "lines", then the cache file
    // written from it and read back at the next start.
    guarded([&] {
        const Json body = parseJson(input);
        const Json &loc = body.at("localization");
        std::optional<Json> lines = Json::object();
        if (auto it = loc.find("lines"); it != loc.end() && !it->is_null())
            lines = *it;
        const BackendLocale locale = BackendLocale::fromJson(loc.at("model"), lines);
        (void)BackendLocale::fromRawJson(locale.toRawJson());
    });
    // A cache file that was changed on disk.
    guarded([&] { (void)BackendLocale::fromRawJson(input); });
}

void fuzzUserRecord(const QByteArray &input)
{
    guarded([&] {
        const User u = User::fromRawJson(input);
        (void)User::fromRawJson(u.toRawJson());
    });
    // The user inside a sign-in answer.
    guarded([&] {
        const Json j = parseJson(input);
        (void)User::fromJson(j.at("bootstrapData").at("user"));
    });
}

void fuzzQueueFile(const QByteArray &input)
{
    QueueRig &rig = *queueRig;
    {
        QFile f(rig.storage.permanent.path() + QLatin1Char('/') + QLatin1String(TransferQueue::queueKey));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(input);
    }
    // Fresh managers and queue for each input; the restore runs in the queue's
    // constructor. No events are processed afterwards: destinations in the file
    // are never started, so nothing is written outside the rig's folder.
    DownloadManager downloads(&rig.api);
    UploadManager uploads(&rig.api);
    auto queue = std::make_unique<TransferQueue>([] { return nullptr; }, &downloads, &uploads, &rig.storage);
    if (queue->isRestored()) {
        for (const auto &[key, t] : queue->transfers()->items()) {
            (void)t->toJson();
            (void)t->displayName();
        }
    }
    queue.reset();
}

void fuzzUploadAnswer(const QByteArray &input)
{
    // The first byte picks the size of the pieces the answer arrives in, so that
    // every split of the head, the chunk lines and the body is tried.
    if (input.isEmpty())
        return;
    const int piece = 1 + static_cast<unsigned char>(input.at(0)) % 64;
    const QByteArray answer = input.mid(1);
    StreamedUpload upload(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1/uploads")), {}, {}, "file",
                          QString(), QStringLiteral("x"), "application/octet-stream");
    for (qsizetype at = 0; at < answer.size() && !upload.isFinished(); at += piece)
        StreamedUploadFuzzAccess::feed(upload, answer.mid(at, piece));
    (void)upload.status();
    (void)upload.body().size();
}

void fuzzHandOff(const QByteArray &input)
{
    // As with the upload answer, the first byte picks the size of the pieces.
    if (input.isEmpty())
        return;
    const int piece = 1 + static_cast<unsigned char>(input.at(0)) % 64;
    const QByteArray message = input.mid(1);
    handoff::Reader reader;
    for (qsizetype at = 0; at < message.size() && reader.state() == handoff::Reader::State::incomplete; at += piece)
        reader.feed(message.mid(at, piece));
    const QStringList paths = reader.paths();
    if (reader.state() != handoff::Reader::State::complete)
        return;
    // Every path read is one the sender could have meant: sent again, it reads back
    // the same. An empty path or one that changes on the way is a fault.
    handoff::Reader again;
    if (again.feed(handoff::encode(paths)) != handoff::Reader::State::complete || again.paths() != paths)
        std::abort();
    for (const QString &p : paths) {
        if (p.isEmpty() || p.contains(QChar(0)))
            std::abort();
    }
}

void fuzzUpdateManifest(const QByteArray &input)
{
    guarded([&] {
        const UpdateManifest m = UpdateManifest::parse(input);
        (void)m.release(currentUpdatePlatform());
        for (const auto &[platform, r] : m.releases) {
            (void)r.validDigest();
            (void)r.isDirect();
            (void)installerFileName(r);
            (void)compareVersions(r.latestVersion, r.minVersion.value_or(QStringLiteral("0.0.0")));
            (void)compareVersions(r.latestVersion, platform);
        }
    });
}

void fuzzPictureThumbnail(const QByteArray &input)
{
    guarded([&] {
        (void)pictures::decode(input, QSize(200, 150), pictures::Fit::cover);
        (void)pictures::decode(input, QSize(30, 0));
        // The sanitised SVG is read by the same sanitiser again, unchanged in meaning.
        if (const std::optional<QByteArray> safe = pictures::sanitizeSvg(input))
            (void)pictures::sanitizeSvg(*safe);
    });
}

void fuzzPicturePreview(const QByteArray &input)
{
    guarded([&] { (void)pictures::decode(input); });
}

void fuzzTextPreview(const QByteArray &input)
{
    guarded([&] {
        const TextPreview preview = preview_text::decode(input);
        bool cut = false;
        (void)preview_text::wrapped(preview.text, &cut);
    });
}

} // namespace fuzztargets
