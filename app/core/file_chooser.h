#pragma once
// The desktop's file and folder choosers. A QFileDialog that uses the platform
// theme's chooser where there is one (the XDG desktop portal's, GTK's, the
// desktop's own) and is otherwise a window of its own beside the app's: never
// drawn inside the app's window, so no overlay of the app can cover it.
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class FileChooser
{
public:
    virtual ~FileChooser() = default;
    /// Several files of any kind; empty when cancelled.
    virtual QCoro::Task<QStringList> chooseFiles(QString title) = 0;
    /// One folder, starting in `start`; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString start) = 0;
};

class DesktopFileChooser : public FileChooser
{
public:
    QCoro::Task<QStringList> chooseFiles(QString title) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString start) override;
};
