/*
 * Runs SQLite statements over one named Qt connection, turning rows into JSON and JSON values into
 * bound arguments. SQL text goes through `run`, which throws SqlError when prepare or exec fails,
 * so callers have no return code to test. Table and column names cannot be bound, so the methods
 * that build SQL from them first check them against the schema, cached per table in `_columns`.
 * SqlBatch only gathers rows; its commit sends them through the same checks and `execute` inside
 * one transaction. Qt ties a connection to the thread that created it, so an object and its
 * batches stay on that thread.
 */
#include "core/sql_database.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QSqlDatabase connection(const QString &name)
{
    // `false` keeps the lookup from opening a closed connection. Handles are fetched by name for
    // each use and not stored, because a handle still alive would get in the way of
    // removeDatabase.
    return QSqlDatabase::database(name, false);
}

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw SqlError((what + QStringLiteral(": ") + error.text()).toStdString());
}

QSqlQuery run(const QString &name, const QString &sql, const QVariantList &args)
{
    QSqlQuery q(connection(name));
    if (!q.prepare(sql))
        fail(sql, q.lastError());
    // Binding is by position: the first argument fills the first "?", so the order of `args` must
    // follow the SQL text.
    for (const QVariant &a : args)
        q.addBindValue(a);
    if (!q.exec())
        fail(sql, q.lastError());
    return q;
}

Json fromVariant(const QVariant &v)
{
    // Tested before the type, since a NULL column can still carry a type and would otherwise turn
    // into 0 or an empty string.
    if (v.isNull())
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QByteArray:
        return v.toByteArray().toStdString();
    default:
        return v.toString().toStdString();
    }
}

bool isIdentifier(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        // isLetterOrNumber accepts letters of every script, so the bound of 128 is what limits
        // names to ASCII: "user_2" passes, "a b" and "a;b" do not.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

SqlDatabase::SqlDatabase(const QString &path, int version, const CreateCallback &onCreate)
    : _path(path)
    , _connection(QStringLiteral("abrinak-sql-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    {
        // The user's alone: SQLite gives its journal files the database file's mode.
        const QByteArray encoded = QFile::encodeName(path);
        // Creating the file here, before SQLite does, is what gives it mode 0600. An in-memory
        // database has no file, so it takes -1 and skips the block.
        const int fd = path == QLatin1String(":memory:") ? -1 : ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st{};
            // The mode given to open counts only for a new file, so an existing one is tightened
            // here: 0644 becomes 0600. Only a regular file owned by this user is changed.
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0)
                ::fchmod(fd, st.st_mode & 0700);
            ::close(fd);
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
        db.setDatabaseName(path);
        if (!db.open())
            fail(QStringLiteral("open ") + path, db.lastError());
    }
    // SQLite reports user_version 0 until it is set, so 0 marks a new file. `version` must
    // therefore not be 0, or the next open would run onCreate again.
    if (this->version() == 0) {
        QSqlDatabase db = connection(_connection);
        db.transaction();
        try {
            // Schema and version stamp share one transaction, so a failed creation leaves version
            // 0 and the next open starts over. SQLite does not nest transactions: a SqlBatch
            // committed inside onCreate would throw at its "begin".
            onCreate(*this, version);
            // The version is a number we own, not outside input.
            execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit())
            fail(QStringLiteral("create ") + path, db.lastError());
    }
}

SqlDatabase::~SqlDatabase()
{
    {
        // The inner scope destroys this handle before removeDatabase runs; Qt warns that the
        // connection is still in use when a copy is alive.
        QSqlDatabase db = connection(_connection);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(_connection);
}

int SqlDatabase::version() const
{
    QSqlQuery q = run(_connection, QStringLiteral("PRAGMA user_version"), {});
    return q.next() ? q.value(0).toInt() : 0;
}

int SqlDatabase::execute(const QString &sql, const QVariantList &args)
{
    QSqlQuery q = run(_connection, sql, args);
    return q.numRowsAffected();
}

void SqlDatabase::checkTable(const QString &table)
{
    // A table is read from the schema once, so a column added after its first use is not seen by
    // this object.
    if (_columns.contains(table))
        return;
    if (!isIdentifier(table))
        throw SqlError("not a table name: " + table.toStdString());
    const QSqlRecord rec = connection(_connection).record(table);
    if (rec.isEmpty())
        throw SqlError("no such table: " + table.toStdString());
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i)
        cols.append(rec.fieldName(i));
    _columns.insert(table, cols);
}

void SqlDatabase::checkColumn(const QString &table, const QString &column)
{
    checkTable(table);
    // The comparison is case-sensitive, unlike SQLite's own: "Name" is refused when the column is
    // "name".
    if (!_columns.value(table).contains(column))
        throw SqlError("no column " + column.toStdString() + " in " + table.toStdString());
}

QList<Json> SqlDatabase::query(const SqlSelect &s)
{
    checkTable(s.table);
    QString sql = QStringLiteral("SELECT ");
    if (s.columns.isEmpty()) {
        sql += QLatin1Char('*');
    } else {
        for (const QString &c : s.columns)
            checkColumn(s.table, c);
        sql += s.columns.join(QStringLiteral(", "));
    }
    sql += QStringLiteral(" FROM ") + s.table;
    if (!s.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + s.where;
    QStringList order;
    for (const auto &[column, dir] : s.orderBy) {
        checkColumn(s.table, column);
        const QString d = dir.toLower();
        if (d != QLatin1String("asc") && d != QLatin1String("desc"))
            throw SqlError("not a sort direction: " + dir.toStdString());
        order.append(column + QLatin1Char(' ') + d);
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    QVariantList args = s.whereArgs;
    // SQLite takes OFFSET only after a LIMIT, and a negative limit means no limit: an offset of 20
    // alone binds -1 and 20. Both go after `whereArgs` because their placeholders come last in the
    // text.
    if (s.limit || s.offset) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        args.append(s.limit.value_or(-1));
        args.append(s.offset.value_or(0));
    }
    QSqlQuery q = run(_connection, sql, args);
    QList<Json> rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        Json row = Json::object();
        for (int i = 0; i < rec.count(); ++i)
            row[rec.fieldName(i).toStdString()] = fromVariant(rec.value(i));
        rows.append(std::move(row));
    }
    return rows;
}

qint64 SqlDatabase::count(const QString &table, const QString &where, const QVariantList &args)
{
    checkTable(table);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    QSqlQuery q = run(_connection, sql, args);
    return q.next() ? q.value(0).toLongLong() : 0;
}

int SqlDatabase::deleteRows(const QString &table, const QString &where, const QVariantList &args)
{
    checkTable(table);
    // An empty `where` leaves a bare WHERE, which SQLite rejects, so the call throws and does not
    // empty the table.
    return execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + where, args);
}

QString SqlDatabase::placeholders(qsizetype n)
{
    QString out;
    out.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return out;
}

QVariant SqlDatabase::toArgument(const Json &value)
{
    if (value.is_null())
        return QVariant(QMetaType(QMetaType::QString));
    // SQLite has no boolean type, so true is stored as 1 and is read back by `fromVariant` as the
    // number 1.
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return QVariant::fromValue<qint64>(value.get<qint64>());
    if (value.is_number_float())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromUtf8(dumpJson(value));
}

void SqlBatch::insert(const QString &table, Json row, bool orReplace)
{
    // Nothing is checked yet: a wrong table or column name shows up only as an error from
    // `commit`.
    _rows.append({table, std::move(row), orReplace});
}

void SqlBatch::commit()
{
    if (_rows.isEmpty())
        return;
    QSqlDatabase db = connection(_db->connectionName());
    // A failure to begin throws with the rows still held, so the same batch can be committed
    // again; after a failed insert they are gone.
    if (!db.transaction())
        fail(QStringLiteral("begin"), db.lastError());
    try {
        for (const auto &[table, row, orReplace] : _rows) {
            QStringList cols;
            QVariantList args;
            for (auto it = row.begin(); it != row.end(); ++it) {
                const QString col = QString::fromStdString(it.key());
                // Names and values are appended in the same pass, so the nth column always matches
                // the nth placeholder.
                _db->checkColumn(table, col);
                cols.append(col);
                args.append(SqlDatabase::toArgument(it.value()));
            }
            _db->execute((orReplace ? QStringLiteral("INSERT OR REPLACE INTO ") : QStringLiteral("INSERT INTO ")) + table + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
                             + QStringLiteral(") VALUES (") + SqlDatabase::placeholders(cols.size()) + QLatin1Char(')'),
                         args);
        }
    } catch (...) {
        db.rollback();
        _rows.clear();
        throw;
    }
    _rows.clear();
    if (!db.commit())
        fail(QStringLiteral("commit"), db.lastError());
}
