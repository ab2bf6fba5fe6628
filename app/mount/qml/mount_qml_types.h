/*
 * Gives QML a view of the app's one MountController without handing over its ownership. Properties
 * and calls are passed straight through and no state is copied, so the controller's changed
 * signal, sent on as this object's own, is enough to refresh the bindings.
 */
#pragma once
// QML registration of the settings row "درایو در پوشه": the app's mount controller.
#include "core/registry.h"
#include "mount/mount_objects.h"

#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class MountSectionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool mounted READ mounted NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    // The controller is looked up once, here; if there is none, this object stays inert for its
    // whole life.
    explicit MountSectionState(QObject *parent = nullptr)
        : QObject(parent)
        , _controller(Registry::instance().get<MountController>())
    {
        if (_controller)
            connect(_controller, &MountController::changed, this, &MountSectionState::changed);
    }
    [[nodiscard]] bool enabled() const { return _controller && _controller->enabled(); }
    [[nodiscard]] bool mounted() const { return _controller && _controller->mounted(); }
    [[nodiscard]] QString folder() const { return _controller ? _controller->folder() : QString(); }
    [[nodiscard]] QString error() const { return _controller ? _controller->error() : QString(); }
    Q_INVOKABLE void setEnabled(bool on)
    {
        if (_controller)
            _controller->setEnabled(on);
    }
    Q_INVOKABLE void setFolderUrl(const QUrl &url)
    {
        if (_controller)
            _controller->setFolderUrl(url);
    }
    Q_INVOKABLE void openFolder()
    {
        if (_controller)
            _controller->openFolder();
    }
    // A method has no notify signal, so a binding that calls it must also read folder to follow
    // changes.
    [[nodiscard]] Q_INVOKABLE QUrl folderUrl() const { return QUrl::fromLocalFile(folder()); }

Q_SIGNALS:
    void changed();

private:
    // Becomes null when the controller is destroyed; the getters then give false or empty values
    // and the calls do nothing.
    QPointer<MountController> _controller;
};
