#pragma once

#include "data/db_error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace velmora::reports {

// An expression that cannot be read or evaluated; the message says why. The template reader adds the
// file and the line.
class ExpressionError : public UserError
{
public:
    using UserError::UserError;
};

// What an expression can ask of the print it is evaluated in.
class ExpressionContext
{
public:
    virtual ~ExpressionContext() = default;
    // The value of a field of the current row: a QString, a double, a QDate, or invalid for NULL.
    // dataSet is the name before the point ("H", "DBP1", "Jit") or empty.
    virtual QVariant field(const QString &dataSet, const QString &name) const = 0;
    // The sum of a numeric field over every data row.
    virtual double sum(const QString &dataSet, const QString &name) const = 0;
    virtual int rowCount() const = 0;
    virtual int line() const = 0; // 1-based number of the current data row, 0 outside rows
    virtual int page() const = 0;
    virtual int pages() const = 0;
    virtual QString reportInfo() const = 0;
    virtual QString title() const = 0;
};

struct ExprNode;

// A field an expression reads, for checking a template against its data before printing.
struct FieldReference
{
    QString dataSet;
    QString name;
};

// The text of a text element: literal parts and [expression] parts ("No: [H."凭证编号"]"). "[[" writes
// a literal "[".
//
// Expressions: numbers (12.5), texts in single quotes ('元'), fields by name (H."金额", "金额", 金额),
// + - * / and parentheses (+ joins texts when either side is text), and the functions
//   num_str(x), smalltobig(x)  the amount in capital numerals
//   ReportInfo(), ReportInfo    the condition text of the print
//   Title                       the print's title
//   Page, Pages, Line, Count    page n, of m pages, the number of the data row, the number of data rows
//   sum(field)                  the sum of a field over all data rows
//   format(x, 'pattern')        a number ('0.00', '#,##0.00') or a date ('yyyy年M月d日')
//   Today                       today's date
class CompiledText
{
public:
    CompiledText();
    ~CompiledText();
    CompiledText(CompiledText &&) noexcept;
    CompiledText &operator=(CompiledText &&) noexcept;

    // An expression whose arithmetic has no figure (a division by zero, an overflow) prints nothing;
    // `faults` receives why, naming the expression.
    QString evaluate(const ExpressionContext &context, QStringList *faults = nullptr) const;
    QList<FieldReference> fields() const;
    // True when the text depends on the page number or count (evaluated after pagination).
    bool usesPages() const;
    bool isLiteral() const;

private:
    friend CompiledText compileText(const QString &text);
    struct Part
    {
        QString literal;
        std::shared_ptr<ExprNode> expr;
        QString source; // the expression as written (its beginning), for messages
    };
    QList<Part> m_parts;
};

CompiledText compileText(const QString &text);

// The text a value prints as: figures in their shortest form, dates yyyy-MM-dd, NULL empty.
QString printText(const QVariant &value);
// Formats a number ('0', '0.00', '#,##0.00') or a date (Qt date pattern).
QString formatValue(const QVariant &value, const QString &pattern);

} // namespace velmora::reports
