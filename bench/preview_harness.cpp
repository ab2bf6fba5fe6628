// The PDF preview as the screen builds it, offscreen: time from creating the
// preview to its first rendered page for a 3-page and a 300-page document held
// locally, and the resident memory while paging through all 300 pages.
// Prints `pdf3_first_ms=… pdf300_first_ms=… pdf300_rss_mb=…` (and the memory
// after the first pages, for comparison).
#include "core/json.h"
#include "core/local_storage.h"
#include "core/registry.h"
#include "entries/file_entry.h"
#include "preview/file_preview_state.h"
#include "support/sample_pdf.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

// Generates two PDFs, writes each to the path where the preview state keeps its copy of the entry,
// then opens them one after the other in the same window. The state is registered and both files
// are on disk before the first preview is created, so generating them costs no measured time.
// Everything runs on one thread: waits pump the event loop and poll a condition, and the pages are
// found by object name in the item tree.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

static bool spin(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // handling an event. It runs again after every pass of at most about 5 ms, so it should be
    // cheap.
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

static QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    // Breadth first over the visual children, starting with the root itself, which must not be
    // null. Items that a view creates are reached through their visual parent, whoever owns them.
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (item->objectName() == name)
            return item;
        todo.append(item->childItems());
    }
    return nullptr;
}

static double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The item belongs to the caller, who deletes it; the window is only borrowed. Both stay null when
// the preview could not be created.
struct Preview
{
    QQuickWindow *window = nullptr;
    QQuickItem *item = nullptr;
};

/// Creates the preview for the entry and waits for its first page on screen.
static qint64 openFirstPage(QQmlEngine &engine, QQuickWindow *window, const FileEntry &entry, Preview &out)
{
    QQmlComponent component(&engine);
    component.setData("import Abrinak\nPdfFilePreview { }", QUrl(QStringLiteral("qrc:/bench/Preview.qml")));
    QElapsedTimer t;
    t.start();
    // Creation is split in two so that the entry, the parent and the size are in place before
    // completeCreate() finishes the bindings and runs the completion handlers.
    auto *item = qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext()));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    item->setProperty("entry", jsonToVariant(entry.toJson()));
    item->setParentItem(window->contentItem());
    item->setSize(window->size());
    component.completeCreate();
    bool swapped = false;
    // The handler refers to local variables and the window outlives this call, so it has to be
    // disconnected before returning.
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        QQuickItem *page = findItem(item, QStringLiteral("pdfPage0"));
        swapped = page && page->property("status").toInt() == 1; // Image.Ready, drawn in this frame
    });
    const bool ok = spin([&] { return swapped; });
    QObject::disconnect(c);
    out.window = window;
    out.item = item;
    return ok ? t.elapsed() : -1;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The renderer can only be chosen before the first window sets up its scene graph.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QTemporaryDir work;
    LocalStorage storage;
    storage.permanent = LocalStorageAdapter(work.filePath(QStringLiteral("permanent")));
    storage.temporary = LocalStorageAdapter(work.filePath(QStringLiteral("temporary")));
    QDir().mkpath(storage.temporary.path());
    // The local copy the preview opens: no backend is involved once a file is at hand.
    auto *state = new FilePreviewState(nullptr, &storage, nullptr, nullptr, nullptr);
    Registry::instance().provide<FilePreviewState>(state);

    auto entryWith = [&](qint64 id, int pages) {
        FileEntry e;
        e.id = id;
        e.name = QStringLiteral("doc%1.pdf").arg(pages);
        e.type = QStringLiteral("pdf");
        e.extension = QStringLiteral("pdf");
        e.createdAt = e.updatedAt = QDateTime::currentDateTimeUtc();
        e.hash = QStringLiteral("h%1").arg(id);
        const QByteArray pdf = makePdf(pages);
        e.fileSize = pdf.size();
        // Entry and file must agree: entryWith(2, 300) makes doc300.pdf with hash h2, and its
        // bytes go where the state looks for that very entry.
        const QString path = state->cachedCopyPath(e);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(pdf);
        return e;
    };
    const FileEntry three = entryWith(1, 3);
    const FileEntry many = entryWith(2, 300);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(1000, 700);
    window.show();
    // A window renders only once it is exposed; waiting here keeps that delay out of the first
    // document's time.
    spin([&] { return window.isExposed(); }, 5000);

    Preview p3;
    const qint64 first3 = openFirstPage(engine, &window, three, p3);
    // Removed before the second document opens, so that its items are not there while the larger
    // one is measured.
    delete p3.item;
    QCoreApplication::processEvents();

    Preview p300;
    const qint64 first300 = openFirstPage(engine, &window, many, p300);
    // Page through every page as a reader would: each one shown before the next.
    double rssEarly = 0;
    double rssPeak = 0;
    // Page 0 is already on screen, so paging starts at 1. When the first page never came the loop
    // is skipped, as the item may then be null.
    for (int i = 1; i < 300 && first300 >= 0; ++i) {
        QMetaObject::invokeMethod(p300.item, "goTo", Q_ARG(int, i), Q_ARG(bool, false));
        const QString name = QStringLiteral("pdfPage%1").arg(i);
        // The page is looked up again on every pass, because its item may not exist until the view
        // has moved there.
        spin([&] {
            QQuickItem *page = findItem(p300.item, name);
            return page && page->isVisible() && page->property("status").toInt() == 1;
        });
        // The condition never holds, so this simply handles events for a little over 2 ms.
        spin([&] { return false; }, 2); // let the frame go out
        if (i == 10)
            rssEarly = rssMb();
        // VmRSS is the current value, not a high-water mark, so the peak is the largest of the
        // samples taken once per page.
        rssPeak = std::max(rssPeak, rssMb());
    }
    const double rssEnd = rssMb();
    std::printf("pdf300_rss_after_10_pages_mb=%.0f pdf300_rss_peak_mb=%.0f\n", rssEarly, rssPeak);
    std::printf("pdf3_first_ms=%lld pdf300_first_ms=%lld pdf300_rss_mb=%.0f\n", static_cast<long long>(first3),
                static_cast<long long>(first300), rssEnd);
    delete p300.item;
    // Cleared while the storage, which the state points to, is still alive.
    Registry::instance().clear();
    // A first page that did not appear is reported as -1 and makes the exit code 1.
    return first3 >= 0 && first300 >= 0 ? 0 : 1;
}
