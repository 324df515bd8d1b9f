/*
 * Fills a freshly made account-set schema with the rows of a backup, for either engine. For
 * SQLite, stageSqliteData builds the program's current schema in a new file, attaches the backup
 * and copies the shared columns of each own table in one transaction. For PostgreSQL,
 * stagePostgresData has pg_restore write a data-only script and streams each COPY block into the
 * staging database through CopyIn, keeping only columns the program knows. Both drop the unique
 * names index before loading, rebuild the stock summary from the lines, commit, and only then try
 * to recreate the index. foreignArchiveObjects compares pg_restore's listing of an archive with
 * what the staging schema holds and returns what is not the program's.
 */
#include "maintenance/restore_staging.h"

#include "data/engine_handles.h"
#include "data/schema.h"
#include "data/schema_upgrade.h"
#include "data/stock_summary.h"
#include "data/unique_names.h"
#include "maintenance/pg_tools.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <libpq-fe.h>
#include <optional>

namespace velmora {

namespace {

// The staged schema's tables (lower case), the summary left out: it is computed from the lines.
QStringList ownTables(Database &db)
{
    QStringList tables;
    for (const QString &t : db.userTables()) {
        const QString name = t.toLower();
        // Only names starting with t_ and holding no dot are kept; t_stocksum is left out because
        // rebuildStockSummary refills it. Sorting gives a fixed order of copying.
        if (name.startsWith(QLatin1String("t_")) && !name.contains(QLatin1Char('.')) && name != QLatin1String("t_stocksum"))
            tables << name;
    }
    tables.sort();
    return tables;
}

QStringList columnsOf(Database &db, const QString &schema, const QString &table)
{
    QStringList columns;
    if (db.engine() == Engine::Sqlite) {
        // The table name is one of the staged schema's own.
        Query q(db, QStringLiteral("pragma %1.table_info(%2)").arg(schema, table));
        q.exec();
        while (q.next())
            columns << q.text(QStringLiteral("name")).toLower();
    } else {
        // On PostgreSQL the schema argument is not used: columns always come from public, in their
        // declared order.
        Query q(db, QStringLiteral("select column_name from information_schema.columns where table_schema='public' and table_name=:t "
                                   "order by ordinal_position"));
        q.bind(QStringLiteral("t"), table).exec();
        while (q.next())
            columns << q.value(0).toString().toLower();
    }
    return columns;
}

// The unique key of names is taken off while the rows come in and put back when they allow it; a set
// from before the key keeps its twins for the upgrade to merge (ensureUniqueNames).
void dropNamesKey(Database &db)
{
    // "if exists" lets a set that never had the key pass without error.
    db.exec(QStringLiteral("drop index if exists ") + uniqueNamesIndexName());
}

void restoreNamesKey(Database &db)
{
    try {
        // The key is made in its own transaction, so a failure caused by twins rolls back only
        // this statement and is swallowed.
        Transaction t(db);
        db.exec(uniqueNamesIndexStatement());
        t.commit();
    } catch (const DbError &) {
        // Twins: the key is made when they are merged on opening.
    }
}

QString firstLine(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    return nl < 0 ? t : t.left(nl).trimmed();
}

// COPY … FROM STDIN on the driver's connection: rows of COPY text sent as they are, under a statement
// naming only the program's own table and columns.
class CopyIn
{
public:
    // Starts COPY at once; the server must answer with the COPY_IN state, otherwise the first line
    // of its message is thrown.
    CopyIn(Database &db, const QString &table, const QStringList &columns) : m_conn(postgresHandle(db.handle()))
    {
        if (!m_conn)
            throw DbError(QStringLiteral("no PostgreSQL connection"));
        m_sql = QStringLiteral("copy %1 (%2) from stdin").arg(table, columns.join(QStringLiteral(", ")));
        PGresult *r = PQexec(m_conn, m_sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        const QString error = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        if (!ok)
            throw DbError(firstLine(error), m_sql, QString(), error);
    }

    void add(const QByteArray &row)
    {
        m_buffer += row;
        m_buffer += '\n';
        // Rows are sent in blocks of at least 1 MiB (1 << 20 = 1048576 bytes) rather than one call
        // each, which also bounds the buffer.
        if (m_buffer.size() >= (1 << 20))
            flush();
    }

    void finish()
    {
        flush();
        // PQputCopyEnd with no error message ends the COPY normally; 1 means it was queued.
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            throw DbError(firstLine(QString::fromUtf8(PQerrorMessage(m_conn))), m_sql);
        QString error;
        QString code;
        // Every result must be read before the connection takes another command; only the first
        // failing one's message and SQLSTATE are kept.
        while (PGresult *r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && error.isEmpty()) {
                error = QString::fromUtf8(PQresultErrorMessage(r));
                code = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
            }
            PQclear(r);
        }
        if (!error.isEmpty())
            throw DbError(firstLine(error), m_sql, code, error);
    }

private:
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        // The int cast holds because flush runs as soon as the buffer passes 1 MiB, one row beyond
        // at most.
        if (PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            throw DbError(firstLine(QString::fromUtf8(PQerrorMessage(m_conn))), m_sql);
        m_buffer.clear();
    }

    pg_conn *m_conn;
    QString m_sql;
    QByteArray m_buffer;
};

} // namespace

void stageSqliteData(Database &source, const QString &staged, const CopyProgress &progress)
{
    // The backup's tables, read as tables only (a view of the same name would be code of the file).
    QHash<QString, QStringList> backupColumns;
    {
        // The backup's tables and their columns are read before the staged file is made.
        Query q(source, QStringLiteral("select name from sqlite_master where type='table'"));
        q.exec();
        QStringList names;
        while (q.next())
            names << q.text(QStringLiteral("name")).toLower();
        for (const QString &n : std::as_const(names))
            backupColumns.insert(n, columnsOf(source, QStringLiteral("main"), n));
    }
    // A stale staged file is removed first. Creating and upgrading the schema puts the staged data
    // into the current layout whatever version the backup is.
    removeSqliteFile(staged);
    Database db;
    db.open(ConnectionSettings::sqlite(staged));
    createSchema(db);
    upgradeAccountSet(db);
    // With trusted_schema off, views and triggers of the attached backup may not use functions or
    // virtual tables that are not marked innocuous.
    db.exec(QStringLiteral("pragma trusted_schema=off"));
    Query(db, QStringLiteral("attach database :file as backup")).bind(QStringLiteral("file"), source.settings().sqliteFile).exec();
    try {
        Transaction t(db);
        dropNamesKey(db);
        for (const QString &table : ownTables(db)) {
            // The new schema's own rows (the record of upgrades) give way to the backup's.
            db.exec(QStringLiteral("delete from main.") + table);
            if (!backupColumns.contains(table))
                continue;
            QStringList columns;
            const QStringList theirs = backupColumns.value(table);
            // Only columns both sides have are copied: a column only the backup has is dropped,
            // one only the new schema has gets its default. E.g. backup (a, b, old) and new (a, b,
            // c) copy a and b.
            for (const QString &c : columnsOf(db, QStringLiteral("main"), table)) {
                if (theirs.contains(c))
                    columns << c;
            }
            if (columns.isEmpty())
                continue;
            // Lines keep their row ids: they are the order in which they were saved, which costing follows.
            const QString key = table == QLatin1String("t_inoutd") ? QStringLiteral("rowid, ") : QString();
            const QString list = columns.join(QStringLiteral(", "));
            // For t_inoutd this reads "insert into main.t_inoutd (rowid, a, b) select rowid, a, b
            // from backup.t_inoutd".
            db.exec(QStringLiteral("insert into main.%1 (%2%3) select %2%3 from backup.%1").arg(table, key, list));
            if (progress)
                progress(-1);
        }
        // The summary is rebuilt from the copied lines inside the same transaction, so the commit
        // holds both or neither.
        rebuildStockSummary(db);
        t.commit();
    } catch (...) {
        db.exec(QStringLiteral("detach database backup"));
        throw;
    }
    db.exec(QStringLiteral("detach database backup"));
    // The key is attempted after the commit, so twins cost only the index, never the staged rows.
    restoreNamesKey(db);
}

void stagePostgresData(const QString &archive, const QString &pgRestore, Database &staging, const QString &scriptFile,
                       const CopyProgress &progress)
{
    QFile::remove(scriptFile);
    // pg_restore turns the archive into a script file; while it runs the progress shows a moving
    // bar.
    runTool(pgRestore, {QStringLiteral("--data-only"), QStringLiteral("--no-owner"), QStringLiteral("--file"), scriptFile, archive}, [&] {
        if (progress)
            progress(-1);
    });
    // Removes the script on every way out from here on, a throw included.
    struct FileGone
    {
        QString path;
        ~FileGone() { QFile::remove(path); }
    } gone{scriptFile};
    QFile script(scriptFile);
    if (!script.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(scriptFile), script.errorString()));

    createSchema(staging);
    Transaction t(staging);
    dropNamesKey(staging);
    const QStringList tables = ownTables(staging);
    // The new schema's own rows are deleted inside the transaction, so the archive's rows replace
    // them.
    for (const QString &table : tables)
        staging.exec(QStringLiteral("delete from ") + table);

    // Matches a header such as COPY public."t_x" (a, "b") FROM stdin; capturing the table and the
    // column list.
    static const QRegularExpression copyHead(QStringLiteral("^COPY (?:public\\.)?\"?([A-Za-z0-9_]+)\"? \\((.*)\\) FROM stdin;$"));
    while (!script.atEnd()) {
        const QByteArray line = script.readLine();
        const QRegularExpressionMatch m = copyHead.match(QString::fromUtf8(line).trimmed());
        if (!m.hasMatch())
            continue; // settings, comments, sequence values: the program sets its own
        const QString table = m.captured(1).toLower();
        QStringList theirs;
        for (QString c : m.captured(2).split(QLatin1Char(','))) {
            c = c.trimmed();
            // Quoted names lose their quotes and all names are lower-cased, to compare with the
            // program's columns.
            if (c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"')) && c.size() >= 2)
                c = c.mid(1, c.size() - 2);
            theirs << c.toLower();
        }
        // Which of the archive's fields go into which of the program's columns.
        QList<int> take;
        QStringList columns;
        // A table the program does not have, or one with no shared column, gets no CopyIn: its
        // rows are read and skipped up to the end marker.
        if (tables.contains(table)) {
            const QStringList own = columnsOf(staging, QString(), table);
            for (int i = 0; i < theirs.size(); ++i) {
                if (own.contains(theirs.at(i))) {
                    take << i;
                    columns << theirs.at(i);
                }
            }
        }
        std::optional<CopyIn> copy;
        if (!columns.isEmpty())
            copy.emplace(staging, table, columns);
        bool ended = false;
        while (!script.atEnd()) {
            QByteArray row = script.readLine();
            if (row.endsWith('\n'))
                row.chop(1);
            if (row == "\\.") {
                ended = true;
                break;
            }
            if (!copy)
                continue;
            // COPY text: fields apart by tabs, a tab inside a value written as \t.
            const QList<QByteArray> fields = row.split('\t');
            // A tab inside a value is written \t, so splitting at tabs is exact; e.g. a header of
            // 5 columns and a row of 4 fields is refused.
            if (fields.size() != theirs.size())
                throw UserError(QStringLiteral("数据表 %1 的一行有 %2 个字段，应为 %3 个").arg(table).arg(fields.size()).arg(theirs.size()));
            QByteArray kept;
            // The chosen fields are joined again in header order; e.g. columns (id, name, legacy)
            // with legacy unknown give take = [0, 1], and the row 7⇥A⇥x becomes 7⇥A.
            for (int i = 0; i < take.size(); ++i) {
                if (i > 0)
                    kept += '\t';
                kept += fields.at(take.at(i));
            }
            copy->add(kept);
        }
        // A script that ends before the \. marker is refused as incomplete.
        if (!ended)
            throw UserError(QStringLiteral("数据表 %1 的数据不完整").arg(table));
        if (copy)
            copy->finish();
        if (progress)
            progress(-1);
    }
    // New lines continue after the restored ones in the order of saving.
    if (hasTable(staging, QStringLiteral("t_inoutd")) && columnsOf(staging, QString(), QStringLiteral("t_inoutd")).contains(QStringLiteral("seq")))
        staging.exec(QStringLiteral("select setval(pg_get_serial_sequence('t_inoutd','seq'), coalesce(max(seq),0)+1, false) from t_inoutd"));
    rebuildStockSummary(staging);
    t.commit();
    restoreNamesKey(staging);
}

QStringList foreignArchiveObjects(const QString &archiveList, Database &staging)
{
    QSet<QString> own;
    // Keys are "relation <name>", "TRIGGER <table> <trigger>" and "FUNCTION <name>", the forms
    // built from the listing below.
    auto collect = [&](const QString &sql, const QString &kind) {
        Query q(staging, sql);
        q.exec();
        while (q.next())
            own.insert(kind + QLatin1Char(' ') + q.value(0).toString().toLower());
    };
    collect(QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid=c.relnamespace where n.nspname='public'"),
            QStringLiteral("relation"));
    collect(QStringLiteral("select c.relname || ' ' || t.tgname from pg_trigger t join pg_class c on c.oid=t.tgrelid "
                           "join pg_namespace n on n.oid=c.relnamespace where n.nspname='public' and not t.tgisinternal"),
            QStringLiteral("TRIGGER"));
    collect(QStringLiteral("select p.proname from pg_proc p join pg_namespace n on n.oid=p.pronamespace where n.nspname='public'"),
            QStringLiteral("FUNCTION"));
    // "<id>; <catalog> <oid> <KIND> <schema> <name> <owner>", the name of a function with its arguments.
    static const QRegularExpression entry(QStringLiteral(
        "^\\d+; \\d+ \\d+ (EVENT TRIGGER|MATERIALIZED VIEW|TRIGGER|FUNCTION|PROCEDURE|AGGREGATE|VIEW|RULE|POLICY|EXTENSION|TABLE(?! DATA)|INDEX|SEQUENCE(?! SET| OWNED BY)|SCHEMA) "
        "(\\S+) (.+) \\S+$"));
    QStringList found;
    for (const QString &line : archiveList.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        const QString kind = m.captured(1);
        const QString schema = m.captured(2);
        QString name = m.captured(3).trimmed();
        // The public schema and the plpgsql extension belong to every dump and are never reported.
        if ((kind == QLatin1String("SCHEMA") && name == QLatin1String("public"))
            || (kind == QLatin1String("EXTENSION") && name == QLatin1String("plpgsql")))
            continue;
        QString key;
        if (kind == QLatin1String("TRIGGER"))
            key = QStringLiteral("TRIGGER ") + name.toLower();
        else if (kind == QLatin1String("FUNCTION"))
            key = QStringLiteral("FUNCTION ") + name.left(name.indexOf(QLatin1Char('('))).toLower();
        else if (kind == QLatin1String("TABLE") || kind == QLatin1String("INDEX") || kind == QLatin1String("SEQUENCE")
                 || kind == QLatin1String("VIEW"))
            key = QStringLiteral("relation ") + name.toLower();
        // Only a public object the staging schema also has is passed over; any other kind (rule,
        // policy, procedure, aggregate, materialized view, extension, schema) and any object in
        // another schema is reported.
        if (schema == QLatin1String("public") && !key.isEmpty() && own.contains(key))
            continue;
        found << QStringLiteral("%1 %2").arg(kind, name);
    }
    return found;
}

} // namespace velmora
