#pragma once
// A small access layer over Qt SQL (SQLite): one named connection per file, kept
// open for the life of its owner. Outside values only ever travel as bound
// arguments; column names and the ORDER BY text are checked against fixed rules.
#include "core/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class SqlDatabase;

/// Inserts collected in memory and written in one transaction by `commit`.
class SqlBatch
{
public:
    explicit SqlBatch(SqlDatabase *db)
        : _db(db)
    {
    }
    /// Adds an insert of `row` (column name -> value) into `table`; with
    /// `orReplace` a row with the same key is replaced instead of failing the batch.
    void insert(const QString &table, Json row, bool orReplace = false);
    [[nodiscard]] int size() const { return static_cast<int>(_rows.size()); }
    /// Writes every insert or none; throws SqlError on failure.
    void commit();

private:
    SqlDatabase *_db;
    struct Insert
    {
        QString table;
        Json row;
        bool orReplace = false;
    };
    QList<Insert> _rows;
};

/// A failed statement; carries the driver's text.
class SqlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// What a query asks for; every part but the table is optional.
struct SqlSelect
{
    QString table;
    /// Empty: every column.
    QStringList columns;
    /// WHERE text with "?" placeholders only; values go in `whereArgs`.
    QString where;
    QVariantList whereArgs;
    /// Column and direction pairs; each column must be one of the table's own.
    QList<std::pair<QString, QString>> orderBy;
    std::optional<int> limit;
    std::optional<int> offset;
};

class SqlDatabase
{
public:
    using CreateCallback = std::function<void(SqlDatabase &db, int version)>;

    /// Opens (creating when missing) the file at `path`. A new file (schema
    /// version 0) runs `onCreate` and is then stamped with `version`.
    /// Throws SqlError when the file cannot be opened.
    SqlDatabase(const QString &path, int version, const CreateCallback &onCreate);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    [[nodiscard]] QString path() const { return _path; }
    [[nodiscard]] int version() const;

    /// Runs one statement with bound arguments; returns the rows it changed.
    int execute(const QString &sql, const QVariantList &args = {});
    /// Rows as JSON objects keyed by column name, in the driver's order.
    [[nodiscard]] QList<Json> query(const SqlSelect &select);
    [[nodiscard]] qint64 count(const QString &table, const QString &where = {}, const QVariantList &args = {});
    int deleteRows(const QString &table, const QString &where, const QVariantList &args);
    [[nodiscard]] SqlBatch batch() { return SqlBatch(this); }

    /// "?, ?, ?" for n values (n >= 1), for IN lists.
    static QString placeholders(qsizetype n);
    /// A JSON value as a bound argument (null, integer, real, text; others as JSON text).
    static QVariant toArgument(const Json &value);

private:
    friend class SqlBatch;
    void checkTable(const QString &table);
    void checkColumn(const QString &table, const QString &column);
    [[nodiscard]] QString connectionName() const { return _connection; }

    QString _path;
    QString _connection;
    /// Columns of each table, read from the schema the first time a table is used.
    QHash<QString, QStringList> _columns;
};
