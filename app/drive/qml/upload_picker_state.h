#pragma once
// QML face of the upload file picker flow (the rules live in UploadPicker), with
// the app's drive state, loading overlay and navigator.
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/upload_picker.h"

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
        , _picker(Registry::instance().get<DriveState>(), LoadingDialog::instance(), Navigator::instance(), this)
    {
    }
    Q_INVOKABLE void opened() { _picker.pickerOpened(); }
    Q_INVOKABLE void closed(const QList<QUrl> &files, bool screenShown)
    {
        QStringList paths;
        for (const QUrl &u : files)
            paths.append(u.toLocalFile());
        _picker.pickerClosed(paths, screenShown);
    }

private:
    UploadPicker _picker;
};
