#pragma once
// The app's parsers of outside input, each behind one function that takes the
// raw bytes as they would arrive. A malformed input must fail like any error
// (an exception the caller catches): only a crash, a hang or a sanitizer report
// is a finding. Shared by the libFuzzer targets and the regression test that
// replays kept inputs in the normal build.
#include <QByteArray>

namespace fuzztargets {

/// Once per process, before the first input (a Qt application object exists).
void init();

/// An entry as the backend sends it, and the record's own forms read back.
void fuzzEntryJson(const QByteArray &input);
/// The "/remote-config/mobile" answer (also the bootstrap part of sign-in answers).
void fuzzBootstrapAnswer(const QByteArray &input);
/// The "/localizations/<code>" answer, and the translation cache written from it.
void fuzzLocalizationAnswer(const QByteArray &input);
/// The stored "currentUser.json" and the user of a sign-in answer.
void fuzzUserRecord(const QByteArray &input);
/// "transfer-queue.json" restored by a fresh queue.
void fuzzQueueFile(const QByteArray &input);
/// The HTTP answer to a streamed upload, arriving in pieces.
void fuzzUploadAnswer(const QByteArray &input);
/// The message a second start of the program sends the running one, arriving in pieces.
void fuzzHandOff(const QByteArray &input);
/// The update manifest ("/update.json") and what the checker reads from each release.
void fuzzUpdateManifest(const QByteArray &input);
/// A thumbnail's body as the list and the grid decode it (covering a tile).
void fuzzPictureThumbnail(const QByteArray &input);
/// The image preview's body, decoded at its own size within the bound.
void fuzzPicturePreview(const QByteArray &input);
/// The text preview's bytes, decoded, wrapped and cut.
void fuzzTextPreview(const QByteArray &input);

} // namespace fuzztargets
