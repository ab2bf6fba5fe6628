#pragma once
// Each paragraph of a plain text in its own direction, from its first strong
// character: Persian lines run right to left from the right edge, English ones
// left to right from the left, as a text editor shows a mixed file. (A text
// edit gives every paragraph the direction of the text's first one.)
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QQuickTextDocument>
class QTextDocument;

class ParagraphDirections : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    /// Sets each block's direction from its text; a block without a strong
    /// character follows the one before it.
    Q_INVOKABLE static void apply(QQuickTextDocument *document);
    static void apply(QTextDocument *document);
};
