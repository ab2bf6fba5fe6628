// Precompiled for every translation unit of the app's libraries (see CMakeLists.txt).
#pragma once
#ifdef __cplusplus
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QCoroTask>
#include <QCoroNetwork>
#include <functional>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#endif
