#include "type_to_find.h"

#include "drive/drive_entries_model.h"
#include "drive/entry_presentation.h"

#include <QStringList>

TypeToFind::TypeToFind(QObject *parent)
    : QObject(parent)
{
}

void TypeToFind::setModel(DriveEntriesModel *model)
{
    if (model == _model)
        return;
    _model = model;
    _typed.clear();
    Q_EMIT modelChanged();
}

bool TypeToFind::takes(const QString &text, int modifiers) const
{
    if (text.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const bool running = !_typed.isEmpty() && _lastKey.isValid() && _lastKey.elapsed() <= pauseMs;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') ? !running : !c.isLetterOrNumber() && !c.isPunct() && !c.isSymbol())
            return false;
    }
    return true;
}

int TypeToFind::type(const QString &text, int currentRow)
{
    if (!_lastKey.isValid() || _lastKey.elapsed() > pauseMs)
        _typed.clear();
    _lastKey.start();
    _typed += text;
    if (!_model)
        return -1;
    QStringList names;
    const int rows = _model->rowCount();
    names.reserve(rows);
    for (int row = 0; row < rows; ++row)
        names.append(_model->data(_model->index(row), DriveEntriesModel::NameRole).toString());
    return entry_presentation::typeToFindRow(names, _typed, currentRow);
}
