#pragma once
// Compares JSON by its text, so member order counts and failures print both sides.
#include "core/json.h"
#include <QTest>

#define JSON_COMPARE(actual, expected) \
    QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString(Json(expected).dump()))
