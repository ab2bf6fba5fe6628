#pragma once
#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/// Small conversions the sign-in pages bind to.
class AuthHelpers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    /// What the code boxes keep of an edit: Persian and Arabic-Indic digits as
    /// Latin ones, digits only, at most `length` of them.
    Q_INVOKABLE static QString filterCode(const QString &text, int length);
    /// The message a sign-in page was opened with, or an empty text.
    Q_INVOKABLE static QString screenMessage(const QVariant &routeArguments);
    /// The colour with its HSL lightness moved by `delta` (limited to 0..1).
    Q_INVOKABLE static QColor shiftLightness(const QColor &color, double delta);
};
