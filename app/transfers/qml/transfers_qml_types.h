#pragma once
// QML registration of the transfers screen's model, over the app's queue and navigator.
#include "core/navigator.h"
#include "core/registry.h"
#include "transfers/transfer_queue.h"
#include "transfers/transfers_model.h"

#include <QtQml/qqmlregistration.h>

/// Qt's item model as the QML tools know it: the type registrar leaves it out of
/// the module's description, and without it the transfer list's model is unknown.
struct AbstractItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

class TransfersModelForQml : public TransfersModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TransfersModel)
public:
    explicit TransfersModelForQml(QObject *parent = nullptr)
        : TransfersModel(Navigator::instance(), parent)
    {
        setQueue(Registry::instance().get<TransferQueue>());
    }
};
