#pragma once
// QML registration of the update checker (owned by the registry) and of the
// listener that sits around the app.
#include "core/registry.h"
#include "updates/update_listener.h"
#include "updates/update_state.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

struct UpdateStateForeign
{
    Q_GADGET
    QML_FOREIGN(UpdateState)
    QML_NAMED_ELEMENT(UpdateState)
    QML_SINGLETON
public:
    static UpdateState *create(QQmlEngine *, QJSEngine *)
    {
        UpdateState *state = Registry::instance().get<UpdateState>();
        if (state)
            QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        return state;
    }
};

/// The listener over the app's update checker; UpdateListener.qml starts it after
/// the first frame.
class UpdateListenerForQml : public UpdateListener
{
    Q_OBJECT
    QML_NAMED_ELEMENT(UpdatePromptListener)
public:
    explicit UpdateListenerForQml(QObject *parent = nullptr)
        : UpdateListener(Registry::instance().get<UpdateState>(), parent)
    {
    }
    Q_INVOKABLE void startChecks() { start(); }
};
