#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace velmora {

class Database;

// Statements sent to the engine together. On PostgreSQL the whole batch travels in one round trip
// (libpq's pipeline: every statement is sent before the first answer is read), so what a save or a
// deletion does costs the same wait however many lines it has; on SQLite, which runs in the program,
// they run one after another. A statement may therefore never need the rows of another statement of
// the same batch. Each binds its own named ":params" (values as Query::bind takes them; an invalid
// QVariant is NULL). Transaction commands still waiting on the connection go first.
//
// run() reads every answer and then throws the first failure as DbError; the statements after a
// failed one did not run, and the transaction they were part of is to be rolled back, as after any
// failed statement. A statement read row by row (Query::setForwardOnly) must be read to its end before a
// batch runs: the batch drops what is left of it, as any statement sent through the driver does.
// Transaction::commitWith(batch) ends the batch with the commit of the connection's open transaction:
// one round trip for the work and its commit.
class StatementBatch
{
public:
    explicit StatementBatch(Database &db);

    // Adds a statement; returns its position, to read its rows after run().
    int append(const QString &sql, const QVariantMap &params = {});
    int size() const { return int(m_statements.size()); }
    // Empties the batch for the next statements.
    void clear() { m_statements.clear(); }

    void run();

    // The rows a statement returned, each value as text (a NULL as a null QString).
    const QList<QStringList> &rows(int position) const;
    // The first value of the first row, or a null QString when there was no row.
    QString firstValue(int position) const;

private:
    struct Statement
    {
        QString sql;
        QVariantMap params;
        QList<QStringList> rows;
    };
    void runOnSqlite();
    void runOnPostgres();

    Database &m_db;
    QList<Statement> m_statements;
};

// The positional form ($1, $2, …) libpq takes of a text with named ":params"; names receives the
// names in the order of their numbers (a name used twice keeps its first number). Quoted texts,
// quoted names, comments and "::" casts are left as they are.
QString positionalParameters(const QString &sql, QStringList *names);

} // namespace velmora
