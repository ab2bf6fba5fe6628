#include "core/file_chooser.h"

#include "core/localization.h"
#include "core/text_helpers.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QGuiApplication>
#include <QWidget>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStandardPaths>
#include <QWindow>

namespace {

/// Qt's own chooser paints the "look in" box's text in the application's direction,
/// whatever the box's own: a path would read "home/user/" in a right-to-left UI.
/// This style paints that text left to right.
class LeftToRightTextStyle : public QProxyStyle
{
public:
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        painter->save();
        painter->setLayoutDirection(Qt::LeftToRight);
        QProxyStyle::drawItemText(painter, rect, flags | Qt::TextForceLeftToRight, palette, enabled, text, textRole);
        painter->restore();
    }
};

/// The kinds of file in the chooser's type column in the UI's language: the
/// desktop's names for them have no Persian for most kinds.
class FileKinds : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? trans(QStringLiteral("فایل"))
                                : trans(QStringLiteral("فایل :kind"), {{QStringLiteral("kind"), suffix.toUpper()}});
    }
};

/// The chooser's size and date columns in the UI's language: Qt formats them in
/// the system's, which may be another ("4 bytes" beside Persian texts).
class LocalisedColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale locale;
        if (index.column() == 3)
            return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        // The same size text as the drive's rows.
        return files->isDir(source) ? QString() : sizeText(files->size(source));
    }
};

} // namespace

/// A chooser that belongs to the app's window (above it, modal to it) but is a
/// window of its own; deleted when it closes.
static QFileDialog *makeDialog(const QString &title)
{
    auto *dialog = new QFileDialog(nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setLayoutDirection(QGuiApplication::layoutDirection());
    // Qt's own chooser (no desktop one): paths read left to right inside the
    // right-to-left window, so "/home/user" is not drawn "home/user/".
    for (const char *name : {"lookInCombo", "fileNameEdit"}) {
        if (QWidget *w = dialog->findChild<QWidget *>(QLatin1String(name)))
            w->setLayoutDirection(Qt::LeftToRight);
    }
    static FileKinds kinds;
    dialog->setIconProvider(&kinds);
    dialog->setProxyModel(new LocalisedColumns(dialog));
    if (QWidget *lookIn = dialog->findChild<QWidget *>(QStringLiteral("lookInCombo"))) {
        auto *style = new LeftToRightTextStyle;
        style->setParent(lookIn);
        lookIn->setStyle(style);
    }
    QWindow *parent = QGuiApplication::focusWindow();
    if (!parent && !QGuiApplication::topLevelWindows().isEmpty())
        parent = QGuiApplication::topLevelWindows().constFirst();
    dialog->winId();
    if (parent && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(parent);
    // The keyboard goes back to the app's window once the chooser is gone.
    QObject::connect(dialog, &QDialog::finished, dialog, [window = QPointer<QWindow>(parent)] {
        if (window)
            window->requestActivate();
    });
    return dialog;
}

QCoro::Task<QStringList> DesktopFileChooser::chooseFiles(QString title)
{
    QPointer<QFileDialog> dialog = makeDialog(title);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    QStringList files;
    if (dialog && result == QDialog::Accepted)
        files = dialog->selectedFiles();
    if (dialog)
        dialog->deleteLater();
    co_return files;
}

QCoro::Task<std::optional<QString>> DesktopFileChooser::chooseFolder(QString title, QString start)
{
    QPointer<QFileDialog> dialog = makeDialog(title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setDirectory(start);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> folder;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        folder = dialog->selectedFiles().constFirst();
    if (dialog)
        dialog->deleteLater();
    co_return folder;
}
