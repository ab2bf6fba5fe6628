#pragma once
// The desktop chooser of a test's run (Qt's own here), a window of its own.
#include <QApplication>
#include <QFileDialog>

/// The file dialog showing now, or none.
inline QFileDialog *shownFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}
