#pragma once

#include <QString>
#include <stdexcept>

namespace velmora {

// Every failure of the database layer, carrying the engine's own message text: its first line only
// (what a user may read); the engine's details and context (which can quote whole trigger bodies) and
// the statement are kept apart for logs.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &statement = QString(), const QString &code = QString(),
                     const QString &details = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_code(code), m_details(details)
    {}

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    // The engine's error code (PostgreSQL's SQLSTATE, SQLite's result code), empty when unknown.
    QString code() const { return m_code; }
    QString details() const { return m_details; }
    // Another client's transaction got in the way (a deadlock or a serialization failure): the same
    // work, tried again, normally succeeds.
    bool isTransient() const { return m_code == QLatin1String("40P01") || m_code == QLatin1String("40001"); }

private:
    QString m_message;
    QString m_statement;
    QString m_code;
    QString m_details;
};

// A user-facing refusal (bad input, missing right, wrong password): the text is shown as it stands.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velmora
