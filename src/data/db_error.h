#pragma once

#include <QString>
#include <stdexcept>

namespace velmora {

// Every failure of the database layer, carrying the engine's own message text.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &statement = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement) {}

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

// A user-facing refusal (bad input, missing right, wrong password): the text is shown as it stands.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velmora
