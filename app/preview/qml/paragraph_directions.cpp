#include "paragraph_directions.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

/// The direction of the first strong character, or none.
static std::optional<Qt::LayoutDirection> strongDirection(const QString &text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return std::nullopt;
}

void ParagraphDirections::apply(QQuickTextDocument *document)
{
    if (document)
        apply(document->textDocument());
}

void ParagraphDirections::apply(QTextDocument *document)
{
    if (!document)
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    Qt::LayoutDirection previous = Qt::LeftToRight;
    bool first = true;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const std::optional<Qt::LayoutDirection> own = strongDirection(block.text());
        Qt::LayoutDirection direction = own.value_or(previous);
        if (first && !own) {
            // Leading blank or neutral lines take the first strong paragraph's side.
            for (QTextBlock b = block.next(); b.isValid(); b = b.next()) {
                if (const auto later = strongDirection(b.text())) {
                    direction = *later;
                    break;
                }
            }
        }
        first = false;
        previous = direction;
        if (block.blockFormat().layoutDirection() == direction)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(direction);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
    // The lines' order inside a paragraph follows the paragraph's own direction
    // too, not the first paragraph's that the text edit gives the document.
    QTextOption option = document->defaultTextOption();
    if (option.textDirection() != Qt::LayoutDirectionAuto) {
        option.setTextDirection(Qt::LayoutDirectionAuto);
        document->setDefaultTextOption(option);
    }
}
