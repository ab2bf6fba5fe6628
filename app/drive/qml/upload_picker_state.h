#pragma once
// QML faces of the upload picker flow (the rules live in UploadPicker), with the
// app's drive state, chooser and navigator: the upload buttons' (which open the
// transfers screen) and the add sheet's (which does not).
#include "core/file_chooser.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/upload_picker.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class UploadPickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// Whether the calling screen is still shown (asked when the chooser returns).
    Q_PROPERTY(bool screenShown MEMBER _screenShown)
    /// The transfers screen opens after files were chosen.
    Q_PROPERTY(bool opensTransfers READ opensTransfers WRITE setOpensTransfers)
public:
    explicit UploadPickerState(QObject *parent = nullptr)
        : QObject(parent)
    {
        _remake();
    }
    Q_INVOKABLE void pick()
    {
        QPointer<UploadPickerState> self(this);
        _picker->pickAndUploadFiles([self] { return self && self->_screenShown; });
    }
    [[nodiscard]] bool opensTransfers() const { return _opensTransfers; }
    void setOpensTransfers(bool opens)
    {
        _opensTransfers = opens;
        _remake();
    }

private:
    void _remake()
    {
        Registry &r = Registry::instance();
        delete _picker;
        _picker = new UploadPicker(r.get<DriveState>(), _opensTransfers ? Navigator::instance() : nullptr,
                                   r.get<FileChooser>(), this);
    }
    UploadPicker *_picker = nullptr;
    bool _screenShown = true;
    bool _opensTransfers = true;
};
