/*
 * Lists the objects of an account-set database that the program does not make, or whose definition
 * differs from the one it makes. foreignSchemaObjects builds a reference map by running the
 * current schema on a scratch target, reads the live catalog into a map of the same shape, and
 * compares the two entry by entry under a key of kind and name. Only views, triggers and functions
 * carry definitions; every other object is checked for presence alone. Objects that the reference
 * has and the live database lacks are not reported.
 */
#include "data/schema_audit.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/schema_upgrade.h"

#include <QHash>
#include <QRegularExpression>

namespace velmora {

namespace {

// Tables the program makes besides the schema: the twins a merge of names kept, and the note a backup
// file carries about itself.
const char *const OwnExtraTables[] = {"t_basedata_twins", "t_backupinfo"};

struct SchemaObject
{
    QString kind;       // the user's word for it: 数据表, 视图, 索引, 触发器, …
    QString name;       // lower case
    QString table;      // the table a trigger, index or rule belongs to
    QString definition; // normalised text of code-bearing objects; empty for tables and indexes
};

using Objects = QHash<QString, SchemaObject>; // by kind + name

// Kind and name are joined, so a table and an index that share a name stay separate entries.
QString keyOf(const SchemaObject &o)
{
    return o.kind + QLatin1Char(' ') + o.name;
}

// Spacing, letter case and the schema names are not part of what a definition does.
QString normalised(QString text, const QString &schema = QString())
{
    text = text.toLower();
    // Removing the schema prefix lets a reference built in velmora_reference compare equal to the
    // live objects: velmora_reference.t_inout becomes t_inout.
    if (!schema.isEmpty())
        text.remove(schema.toLower() + QLatin1Char('.'));
    text.remove(QStringLiteral("public."));
    text.remove(QStringLiteral("if not exists "));
    // For example, "Create View  P_INOUT AS select ;" comes out as "create view p_inout as
    // select": it is lowered, runs of white space become one space, and trailing semicolons and
    // spaces are dropped.
    text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text.trimmed();
}

QString kindOfSqlite(const QString &type)
{
    if (type == QLatin1String("table"))
        return QStringLiteral("数据表");
    if (type == QLatin1String("view"))
        return QStringLiteral("视图");
    if (type == QLatin1String("index"))
        return QStringLiteral("索引");
    return QStringLiteral("触发器");
}

Objects sqliteObjects(Database &db)
{
    Objects out;
    Query q(db, QStringLiteral("select type, name, tbl_name, sql from sqlite_master where type in ('table','view','index','trigger')"));
    q.exec();
    while (q.next()) {
        SchemaObject o;
        o.name = q.text(QStringLiteral("name")).toLower();
        // The engine's own: automatic indexes of keys, the sequence and statistics tables.
        if (o.name.startsWith(QLatin1String("sqlite_")))
            continue;
        const QString type = q.text(QStringLiteral("type"));
        o.kind = kindOfSqlite(type);
        o.table = q.text(QStringLiteral("tbl_name")).toLower();
        // Tables and indexes keep an empty definition, so on SQLite they are compared by presence
        // alone.
        if (type == QLatin1String("view") || type == QLatin1String("trigger"))
            o.definition = normalised(q.text(QStringLiteral("sql")));
        out.insert(keyOf(o), o);
    }
    return out;
}

// The objects of one schema of a PostgreSQL database.
Objects postgresObjects(Database &db, const QString &schema)
{
    Objects out;
    // Each catalog query is bound to :ns, the one schema being read; an object whose key is
    // already in the map replaces the earlier entry.
    auto add = [&](const QString &sql, const std::function<SchemaObject(Query &)> &read) {
        Query q(db, sql);
        q.bind(QStringLiteral("ns"), schema).exec();
        while (q.next()) {
            const SchemaObject o = read(q);
            out.insert(keyOf(o), o);
        }
    };
    // In relkind, v and m are views, i indexes and S sequences, while r, p and f all count as
    // tables. tbl names the table an index belongs to and is empty for everything else.
    add(QStringLiteral("select c.relname, c.relkind, case when c.relkind in ('v','m') then pg_get_viewdef(c.oid) else '' end as def, "
                       "coalesce((select t.relname from pg_index i join pg_class t on t.oid=i.indrelid where i.indexrelid=c.oid),'') as tbl "
                       "from pg_class c join pg_namespace n on n.oid=c.relnamespace where n.nspname=:ns "
                       "and c.relkind in ('r','p','v','m','i','S','f')"),
        [&](Query &q) {
            SchemaObject o;
            o.name = q.text(QStringLiteral("relname")).toLower();
            const QString kind = q.text(QStringLiteral("relkind"));
            o.kind = kind == QLatin1String("v")   ? QStringLiteral("视图")
                     : kind == QLatin1String("m") ? QStringLiteral("物化视图")
                     : kind == QLatin1String("i") ? QStringLiteral("索引")
                     : kind == QLatin1String("S") ? QStringLiteral("序列")
                                                  : QStringLiteral("数据表");
            // def is empty for anything but a view, so only views get a definition from this
            // query.
            o.definition = normalised(q.text(QStringLiteral("def")), schema);
            o.table = q.text(QStringLiteral("tbl")).toLower();
            return o;
        });
    // Triggers that the engine makes itself for constraints are internal and are left out.
    add(QStringLiteral("select t.tgname, c.relname, pg_get_triggerdef(t.oid) as def from pg_trigger t "
                       "join pg_class c on c.oid=t.tgrelid join pg_namespace n on n.oid=c.relnamespace "
                       "where n.nspname=:ns and not t.tgisinternal"),
        [&](Query &q) {
            SchemaObject o;
            o.kind = QStringLiteral("触发器");
            o.name = q.text(QStringLiteral("tgname")).toLower();
            o.table = q.text(QStringLiteral("relname")).toLower();
            o.definition = normalised(q.text(QStringLiteral("def")), schema);
            return o;
        });
    // Functions are compared by their source body. Overloads share one name and therefore one key,
    // so only the last one read is kept.
    add(QStringLiteral("select p.proname, p.prosrc from pg_proc p join pg_namespace n on n.oid=p.pronamespace where n.nspname=:ns"),
        [&](Query &q) {
            SchemaObject o;
            o.kind = QStringLiteral("函数");
            o.name = q.text(QStringLiteral("proname")).toLower();
            o.definition = normalised(q.text(QStringLiteral("prosrc")), schema);
            return o;
        });
    // _RETURN is the rule behind every view; leaving it out keeps views from showing up a second
    // time as rules.
    add(QStringLiteral("select r.rulename, c.relname from pg_rewrite r join pg_class c on c.oid=r.ev_class "
                       "join pg_namespace n on n.oid=c.relnamespace where n.nspname=:ns and r.rulename<>'_RETURN'"),
        [&](Query &q) {
            SchemaObject o;
            o.kind = QStringLiteral("规则");
            o.name = q.text(QStringLiteral("rulename")).toLower();
            o.table = q.text(QStringLiteral("relname")).toLower();
            return o;
        });
    add(QStringLiteral("select p.polname, c.relname from pg_policy p join pg_class c on c.oid=p.polrelid "
                       "join pg_namespace n on n.oid=c.relnamespace where n.nspname=:ns"),
        [&](Query &q) {
            SchemaObject o;
            o.kind = QStringLiteral("行安全策略");
            o.name = q.text(QStringLiteral("polname")).toLower();
            o.table = q.text(QStringLiteral("relname")).toLower();
            return o;
        });
    return out;
}

// What this version of the program makes: SQLite in memory; PostgreSQL in a schema of the database
// itself, made and dropped again inside one transaction that is rolled back.
Objects referenceObjects(Database &db)
{
    // A fresh memory database gets the schema and then upgradeAccountSet, and its catalog becomes
    // the reference.
    if (db.engine() == Engine::Sqlite) {
        Database ref;
        ref.open(ConnectionSettings::sqlite(QStringLiteral(":memory:")));
        createSchema(ref);
        upgradeAccountSet(ref);
        return sqliteObjects(ref);
    }
    // The schema name must be free in the database, because create schema is run without if not
    // exists.
    const QString schema = QStringLiteral("velmora_reference");
    Transaction t(db);
    db.exec(QStringLiteral("create schema ") + schema);
    // set local limits the search path to this transaction, so the unqualified create statements
    // land in the new schema and public is left untouched.
    db.exec(QStringLiteral("set local search_path to ") + schema);
    for (const QString &sql : schemaStatements(db))
        db.exec(sql);
    Objects ref = postgresObjects(db, schema);
    // The transaction guard rolls everything back: nothing of the reference stays.
    return ref;
}

QString describe(const SchemaObject &o)
{
    // The owning table is named only when it differs from the object: an index reads as 索引
    // ix_inout_id（数据表 t_inout）, while a SQLite table, whose tbl_name is its own name, reads as 数据表
    // t_inout.
    if (o.table.isEmpty() || o.table == o.name)
        return QStringLiteral("%1 %2").arg(o.kind, o.name);
    return QStringLiteral("%1 %2（数据表 %3）").arg(o.kind, o.name, o.table);
}

} // namespace

QStringList foreignSchemaObjects(Database &db)
{
    const Objects reference = referenceObjects(db);
    // On PostgreSQL only the public schema is audited.
    const Objects present = db.engine() == Engine::Sqlite ? sqliteObjects(db) : postgresObjects(db, QStringLiteral("public"));
    QStringList found;
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        const SchemaObject &o = it.value();
        // The program's extra tables are passed over only as tables; another kind of object with
        // one of those names is still checked.
        bool extra = false;
        for (const char *t : OwnExtraTables)
            extra = extra || (o.kind == QStringLiteral("数据表") && o.name == QLatin1String(t));
        if (extra)
            continue;
        // Each live object is either unknown to the reference or known with a different normalised
        // definition; objects found only in the reference produce no line.
        const auto own = reference.constFind(it.key());
        if (own == reference.cend())
            found << QStringLiteral("不属于本系统的%1").arg(describe(o));
        else if (own->definition != o.definition)
            found << QStringLiteral("%1 的定义被改动过，与本系统的不同").arg(describe(o));
    }
    if (db.engine() == Engine::Postgres) {
        // Event triggers belong to the whole database: the program makes none.
        Query q(db, QStringLiteral("select evtname from pg_event_trigger"));
        q.exec();
        while (q.next())
            found << QStringLiteral("不属于本系统的事件触发器 %1").arg(q.text(QStringLiteral("evtname")));
    }
    // QHash order is unspecified, so sorting gives the list a stable order.
    found.sort();
    return found;
}

} // namespace velmora
