#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

namespace velmora {

class Database;

// Reads the rows of one statement without parameters, forward only, a value at a time and without a
// QVariant per value: results of a quarter of a million rows (the stock lists with every goods in
// every warehouse) spend more time in the driver's per-value conversions than in the engine. On SQLite
// the values come straight from the engine's statement, on PostgreSQL straight from libpq's result (texts
// as the engine's UTF-8 in both). Every engine error, also one met half-way through the rows, is thrown
// as DbError. On PostgreSQL a connection reads one statement at a time: a cursor opened while another
// statement's rows are still being read is refused (DbError) rather than cutting those rows short.
class RowCursor
{
public:
    RowCursor(Database &db, const QString &sql);
    ~RowCursor();
    RowCursor(const RowCursor &) = delete;
    RowCursor &operator=(const RowCursor &) = delete;

    int columnCount() const;
    bool next();

    bool isNull(int column) const;
    double number(int column) const; // NULL reads 0
    qint64 integer(int column) const;
    // The text of a value as UTF-8, valid until the next call of next(); NULL reads as empty.
    QByteArrayView utf8(int column) const;

    class Source; // how one engine hands over its rows (row_cursor.cpp)

private:
    std::unique_ptr<Source> m_source;
};

} // namespace velmora
