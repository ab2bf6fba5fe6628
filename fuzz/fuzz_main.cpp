// One libFuzzer target: the entry point named by ABRINAK_FUZZ_ENTRY, run with a
// Qt application object (the queue restore and the file helpers need one; the
// picture decoders draw SVG text, which needs the GUI one: offscreen).
#include "app_targets.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    static QGuiApplication app(*argc, *argv);
    fuzztargets::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzztargets::ABRINAK_FUZZ_ENTRY(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
