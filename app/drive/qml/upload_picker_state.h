#pragma once
// QML face of the upload file picker flow (the rules live in UploadPicker).
#include "transfers/transfers_screen.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class UploadPickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit UploadPickerState(QObject *parent = nullptr)
        : QObject(parent)
        , _picker(this)
    {
    }
    Q_INVOKABLE void opened() { _picker.pickerOpened(); }
    /// `parentId` empty means the drive's root.
    Q_INVOKABLE void closed(const QList<QUrl> &files, const QString &parentId, bool screenShown)
    {
        QStringList paths;
        for (const QUrl &u : files)
            paths.append(u.toLocalFile());
        _picker.pickerClosed(paths, parentId.isEmpty() ? std::nullopt : std::optional<QString>(parentId), screenShown);
    }

private:
    UploadPicker _picker;
};
