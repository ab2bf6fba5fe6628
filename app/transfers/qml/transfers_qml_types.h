#pragma once
// QML registration of the transfers screen's model, over the app's queue and navigator.
#include "core/navigator.h"
#include "core/registry.h"
#include "transfers/transfer_queue.h"
#include "transfers/transfers_model.h"

#include <QtQml/qqmlregistration.h>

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
