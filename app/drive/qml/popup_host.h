#pragma once
// Where the drive's sheets and dialogs are parented: the content item of the
// app's window. Singletons such as EntryActions have no window of their own.
#include <QGuiApplication>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class PopupHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QQuickItem *item() const
    {
        if (auto *w = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow()))
            return w->contentItem();
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (auto *qw = qobject_cast<QQuickWindow *>(w); qw && qw->isVisible())
                return qw->contentItem();
        return nullptr;
    }
};
