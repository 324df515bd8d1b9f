#pragma once

#include <QString>

namespace velmora {

enum class Engine { Sqlite, Postgres };

// The few places where SQLite and PostgreSQL need different SQL text. Everything else is written
// once in the subset both accept.
class Dialect
{
public:
    explicit Dialect(Engine engine = Engine::Sqlite) : m_engine(engine) {}

    Engine engine() const { return m_engine; }

    // Integer year / month of a date column or expression.
    QString yearOf(const QString &expr) const;
    QString monthOf(const QString &expr) const;
    // Rounded to n decimal places, as a double.
    QString round(const QString &expr, int places) const;
    // "YYYY-MM" label of the month of a date.
    QString monthLabel(const QString &expr) const;
    // Column type for dates in the DDL.
    QString dateType() const;
    // Column type for doubles in the DDL.
    QString doubleType() const;
    // A date value from 'YYYY-MM-DD' text; comparisons against date columns work with it on both engines.
    QString dateLiteral(const QString &isoDate) const;
    // The order in which lines were written, of a t_inoutd row `alias` (SQLite's row id; PostgreSQL keeps
    // no row order, its lines carry a sequence column), and that column's DDL (with its leading comma).
    QString lineSequence(const QString &alias) const;
    QString lineSequenceColumn() const;
    // One row when the index named :name exists.
    QString indexExistsQuery() const;
    // The rows of a JSON array of arrays bound as `param` (":rows"), as a derived table (without its
    // alias): column i takes element i of each row, named columns[i]; a name ending in "#" is a number
    // (read as a double, the "#" dropped), the others texts (a JSON null is NULL). The column ord is the
    // row's position, from 1. Set-based statements read a document's lines this way, so a statement
    // takes any number of rows with one bound value.
    QString jsonRows(const QString &param, const QStringList &columns) const;
    // Text order for Chinese names: both engines know a collation called "pinyin".
    static QString pinyinOrder(const QString &expr) { return expr + QStringLiteral(" collate pinyin"); }

private:
    Engine m_engine;
};

// Quotes a text value for the few places where it must be spliced into SQL (report conditions).
QString sqlQuote(const QString &value);

} // namespace velmora
