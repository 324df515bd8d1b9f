/*
 * Turns the text of a template element into literal pieces and parsed expression trees, then
 * evaluates those trees against an ExpressionContext when a band is printed. compileText splits
 * the text at brackets. Each bracketed source goes through a recursive-descent Parser, whose
 * levels are additive, multiplicative, unary and primary, and which builds shared ExprNode trees
 * and refuses any deeper than MaxExpressionDepth. CompiledText::evaluate walks each tree with
 * evaluate and prints the values through printText. It turns arithmetic faults into blank output
 * plus a message, while other errors leave the method. fields and usesPages walk the same trees
 * without evaluating them.
 */
#include "reports/print_expression.h"

#include "app/clock.h"
#include "app/text_format.h"
#include "reports/capital_amount.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace velmora::reports {

// One node of an expression tree.
struct ExprNode
{
    // Number and Text are leaves holding a constant, and Field reads the context; Call, Unary and
    // Binary keep their operands in args, in the order they are written.
    enum Kind { Number, Text, Field, Call, Unary, Binary };
    Kind kind = Number;
    double number = 0;
    QString text;    // Text: the literal; Field: the field name; Call: the function (lower case)
    QString dataSet; // Field
    QChar op;        // Unary, Binary
    QList<std::shared_ptr<ExprNode>> args;
    // Set by Parser::measured only for nodes that have operands; leaves keep 1.
    int depth = 1; // of the tree below and including this node
};

namespace {

using Node = std::shared_ptr<ExprNode>;

// Evaluating and freeing a tree recurse once per level, and so does reading nested parentheses: a
// hostile template of thousands of levels would overflow the stack. No template needs more than a few.
constexpr int MaxExpressionDepth = 64;

// An arithmetic result that is no figure: a division by zero, or beyond what a double holds. The
// expression prints nothing and the print reports it, instead of printing a made-up figure.
struct ArithmeticFault
{
    // Shown after the expression's source in the fault message.
    QString reason;
};

// A name in lower case and the inclusive range of argument counts the parser accepts for it.
struct FunctionInfo
{
    const char *name;
    int minArgs;
    int maxArgs;
};

// Every function a template may call; names are compared without regard to case. Those that take no
// argument may be written without parentheses.
const FunctionInfo Functions[] = {
    {"num_str", 1, 1}, {"smalltobig", 1, 1}, {"reportinfo", 0, 1}, {"title", 0, 0},  {"page", 0, 0},  {"pages", 0, 0},
    {"line", 0, 0},    {"count", 0, 0},      {"sum", 1, 1},        {"format", 2, 2}, {"today", 0, 0},
};

// Linear search over the table. The caller lowers the name first, which is what makes names
// case-insensitive. Null for an unknown name.
const FunctionInfo *findFunction(const QString &lowerName)
{
    for (const FunctionInfo &f : Functions) {
        if (lowerName == QLatin1String(f.name))
            return &f;
    }
    return nullptr;
}

// Has one method per precedence level: additive calls multiplicative, which calls unary, which
// calls primary, so * and / bind tighter than + and -. For "1+2*3" the tree is +(1, *(2, 3)),
// which evaluates to 7. Errors throw ExpressionError through fail.
class Parser
{
public:
    explicit Parser(const QString &text) : m_s(text) {}

    // Anything left after the outermost sum is refused, so "1 2" fails at the "2" instead of
    // printing 1.
    Node parse()
    {
        Node n = additive();
        skipBlanks();
        if (m_pos < m_s.size())
            fail(QStringLiteral("多余的“%1”").arg(m_s.mid(m_pos)));
        return n;
    }

private:
    // Never returns; quoted relies on that to end without a return value.
    [[noreturn]] void fail(const QString &reason) const
    {
        // A long expression is named by its beginning, so the message stays one line.
        const QString shown = m_s.size() > 40 ? m_s.left(40) + QStringLiteral("…") : m_s;
        throw ExpressionError(QStringLiteral("表达式 [%1]：%2").arg(shown, reason));
    }

    // Gives the node the depth of its tree and refuses a tree deeper than a template may nest.
    Node measured(Node n) const
    {
        int below = 0;
        for (const Node &a : n->args)
            below = std::max(below, a->depth);
        // Left-deep chains add one level per operator: "a+b" is 2 deep and a chain of n operators
        // is n+1 deep, so a chain of 64 operators is already refused.
        n->depth = below + 1;
        if (n->depth > MaxExpressionDepth)
            fail(QStringLiteral("嵌套太深（最多 %1 层）").arg(MaxExpressionDepth));
        return n;
    }

    // Counts the levels the reader descends (parentheses, signs, arguments) before any node exists.
    struct Descent
    {
        // Raised on entry and lowered on scope exit, so only the levels open at that moment count:
        // "(((1)))" holds four at once, while a flat "1+2+3" holds only one.
        explicit Descent(Parser &p) : parser(p)
        {
            if (++parser.m_level > MaxExpressionDepth)
                parser.fail(QStringLiteral("嵌套太深（最多 %1 层）").arg(MaxExpressionDepth));
        }
        ~Descent() { --parser.m_level; }
        Parser &parser;
    };

    void skipBlanks()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }
    // Skips blanks first, so callers can test for a punctuation mark wherever spaces may stand; it
    // consumes the character only on a match.
    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_s.size() && m_s.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Loops instead of recursing, so operators of one level group from left to right: "8-2-1"
    // becomes (8-2)-1, which is 5.
    Node additive()
    {
        Node left = multiplicative();
        for (;;) {
            skipBlanks();
            if (m_pos >= m_s.size())
                return left;
            const QChar c = m_s.at(m_pos);
            if (c != QLatin1Char('+') && c != QLatin1Char('-'))
                return left;
            ++m_pos;
            left = binary(c, left, multiplicative());
        }
    }
    Node multiplicative()
    {
        Node left = unary();
        for (;;) {
            skipBlanks();
            if (m_pos >= m_s.size())
                return left;
            const QChar c = m_s.at(m_pos);
            if (c != QLatin1Char('*') && c != QLatin1Char('/'))
                return left;
            ++m_pos;
            left = binary(c, left, unary());
        }
    }
    // A leading minus recurses, so "--3" negates twice. A minus after an operand is left for
    // additive, which makes "a - -b" valid.
    Node unary()
    {
        const Descent level(*this);
        if (take(QLatin1Char('-'))) {
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Unary;
            n->op = QLatin1Char('-');
            n->args << unary();
            return measured(n);
        }
        return primary();
    }
    Node binary(QChar op, Node l, Node r) const
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Binary;
        n->op = op;
        n->args << l << r;
        return measured(n);
    }

    QString quoted(QChar quote)
    {
        // At the opening quote; a doubled quote inside stands for one.
        ++m_pos;
        QString out;
        while (m_pos < m_s.size()) {
            const QChar c = m_s.at(m_pos++);
            if (c == quote) {
                if (m_pos < m_s.size() && m_s.at(m_pos) == quote) {
                    out += quote;
                    ++m_pos;
                    continue;
                }
                return out;
            }
            out += c;
        }
        fail(QStringLiteral("缺少结束的引号 %1").arg(quote));
    }

    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // May return an empty string when the current character cannot start a name; field refuses an
    // empty name.
    QString identifier()
    {
        const int start = m_pos;
        while (m_pos < m_s.size() && identChar(m_s.at(m_pos)))
            ++m_pos;
        return m_s.mid(start, m_pos - start);
    }

    // A blank name such as "" or H."  " is refused at compile time instead of matching nothing.
    Node field(const QString &dataSet, const QString &name)
    {
        if (name.trimmed().isEmpty())
            fail(QStringLiteral("字段名是空的"));
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Field;
        n->dataSet = dataSet;
        n->text = name;
        return n;
    }

    // Decides by the first character: a parenthesis, a single quote (text), a double quote
    // (field), a digit or point (number), otherwise a name.
    Node primary()
    {
        skipBlanks();
        if (m_pos >= m_s.size())
            fail(QStringLiteral("表达式不完整"));
        const QChar c = m_s.at(m_pos);
        if (c == QLatin1Char('(')) {
            ++m_pos;
            Node n = additive();
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("缺少“)”"));
            return n;
        }
        if (c == QLatin1Char('\'')) {
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Text;
            n->text = quoted(c);
            return n;
        }
        if (c == QLatin1Char('"'))
            return field(QString(), quoted(c));
        if (c.isDigit() || c == QLatin1Char('.')) {
            const int start = m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            bool ok = false;
            // The node keeps the default Number kind.
            auto n = std::make_shared<ExprNode>();
            n->number = m_s.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("不是数字：%1").arg(m_s.mid(start, m_pos - start)));
            return n;
        }
        if (!identChar(c))
            fail(QStringLiteral("不认识的“%1”").arg(c));
        const QString name = identifier();
        // Blanks are skipped so that "H . name" and "Page ()" read like their compact forms.
        skipBlanks();
        // DataSet."field" or DataSet.field
        if (m_pos < m_s.size() && m_s.at(m_pos) == QLatin1Char('.')) {
            ++m_pos;
            skipBlanks();
            if (m_pos < m_s.size() && m_s.at(m_pos) == QLatin1Char('"'))
                return field(name, quoted(QLatin1Char('"')));
            return field(name, identifier());
        }
        // A name followed by "(" must be a known function. A bare name is a call only when that
        // function may take no arguments, so a bare "sum" or "format" reads as a field of that
        // name.
        const QString lower = name.toLower();
        const FunctionInfo *f = findFunction(lower);
        if (m_pos < m_s.size() && m_s.at(m_pos) == QLatin1Char('(')) {
            if (!f)
                fail(QStringLiteral("不认识的函数 %1").arg(name));
            ++m_pos;
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Call;
            n->text = lower;
            // An empty pair of parentheses gives zero arguments; otherwise the method reads
            // comma-separated sums until the closing parenthesis.
            if (!take(QLatin1Char(')'))) {
                do {
                    n->args << additive();
                } while (take(QLatin1Char(',')));
                if (!take(QLatin1Char(')')))
                    fail(QStringLiteral("缺少“)”"));
            }
            if (n->args.size() < f->minArgs || n->args.size() > f->maxArgs)
                fail(QStringLiteral("函数 %1 的参数个数不对").arg(name));
            // sum's argument must be a Field node because the context totals the column by its
            // name instead of evaluating the argument.
            if (lower == QLatin1String("sum") && n->args.first()->kind != ExprNode::Field)
                fail(QStringLiteral("sum 的参数应是字段"));
            return measured(n);
        }
        if (f && f->minArgs == 0) {
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Call;
            n->text = lower;
            return n;
        }
        // Any other bare name is a field without a data set.
        return field(QString(), name);
    }

    QString m_s;
    int m_pos = 0;
    int m_level = 0;
};

// Dates count as text, so + joins a date with the other side as text instead of adding numbers.
bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QDate;
}

double toNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        bool ok = false;
        const double d = parseNumber(s, &ok);
        if (!ok)
            throw ExpressionError(QStringLiteral("“%1”不是数字").arg(s));
        return d;
    }
    return v.toDouble();
}

// Recurses once per tree level, which MaxExpressionDepth bounds. Returns a QString, a double or a
// QDate, or an invalid QVariant for a call that no branch handles.
QVariant evaluate(const ExprNode &n, const ExpressionContext &cx)
{
    switch (n.kind) {
    case ExprNode::Number: return n.number;
    case ExprNode::Text: return n.text;
    case ExprNode::Field: return cx.field(n.dataSet, n.text);
    case ExprNode::Unary: return -toNumber(evaluate(*n.args.at(0), cx));
    case ExprNode::Binary: {
        const QVariant l = evaluate(*n.args.at(0), cx);
        const QVariant r = evaluate(*n.args.at(1), cx);
        // With 'No ' + 5 the result is 'No ' followed by the printed form of 5; every case without
        // text on either side is arithmetic on numbers.
        if (n.op == QLatin1Char('+') && (isText(l) || isText(r)))
            return QVariant(QString(printText(l) + printText(r)));
        const double a = toNumber(l), b = toNumber(r);
        // A division by zero and any non-finite result throw ArithmeticFault, so a NaN or an
        // infinity from arithmetic never reaches printText.
        if (n.op == QLatin1Char('/') && b == 0)
            throw ArithmeticFault{QStringLiteral("除数为零")};
        const double result = n.op == QLatin1Char('+')   ? a + b
                              : n.op == QLatin1Char('-') ? a - b
                              : n.op == QLatin1Char('*') ? a * b
                                                         : a / b;
        if (!std::isfinite(result))
            throw ArithmeticFault{QStringLiteral("结果超出数字的范围")};
        return result;
    }
    case ExprNode::Call: {
        const QString &f = n.text;
        if (f == QLatin1String("num_str") || f == QLatin1String("smalltobig")) {
            const QVariant v = evaluate(*n.args.at(0), cx);
            // A string is handed to CapitalAmountText as text; any other value is first converted
            // with toNumber.
            if (v.typeId() == QMetaType::QString)
                return CapitalAmountText(v.toString());
            return CapitalAmountText(toNumber(v));
        }
        if (f == QLatin1String("reportinfo"))
            return cx.reportInfo();
        if (f == QLatin1String("title"))
            return cx.title();
        if (f == QLatin1String("page"))
            return double(cx.page());
        if (f == QLatin1String("pages"))
            return double(cx.pages());
        if (f == QLatin1String("line"))
            return double(cx.line());
        if (f == QLatin1String("count"))
            return double(cx.rowCount());
        if (f == QLatin1String("today"))
            return today();
        // The argument is never evaluated: the parser ensured it is a Field node, and its data set
        // and name go to the context.
        if (f == QLatin1String("sum")) {
            const ExprNode &a = *n.args.at(0);
            return cx.sum(a.dataSet, a.text);
        }
        // The pattern is the printed text of the second argument, so a field can supply it as well
        // as a quoted literal.
        if (f == QLatin1String("format"))
            return formatValue(evaluate(*n.args.at(0), cx), printText(evaluate(*n.args.at(1), cx)));
        break;
    }
    }
    // Reached only for a Call whose name matches none of the branches above.
    return {};
}

// Appends one reference per occurrence, depth first, so a field used twice appears twice.
void collectFields(const ExprNode &n, QList<FieldReference> &out)
{
    if (n.kind == ExprNode::Field)
        out << FieldReference{n.dataSet, n.text};
    for (const Node &a : n.args)
        collectFields(*a, out);
}

// True as soon as any node in the tree calls page or pages.
bool callsPages(const ExprNode &n)
{
    if (n.kind == ExprNode::Call && (n.text == QLatin1String("page") || n.text == QLatin1String("pages")))
        return true;
    for (const Node &a : n.args) {
        if (callsPages(*a))
            return true;
    }
    return false;
}

// Where the "]" that closes the expression starting at `from` is, skipping quoted texts.
int closingBracket(const QString &text, int from)
{
    // quote holds the open quote character and is null outside quotes, so a bracket inside quotes
    // does not close the expression. A doubled quote leaves quoting and enters it again, so in
    // 'it''s]' the bracket still counts as inside. Returns -1 when nothing closes.
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(']')) {
            return i;
        }
    }
    return -1;
}

} // namespace

CompiledText::CompiledText() = default;
CompiledText::~CompiledText() = default;
CompiledText::CompiledText(CompiledText &&) noexcept = default;
CompiledText &CompiledText::operator=(CompiledText &&) noexcept = default;

// Scans character by character. Text outside brackets collects in literal, which is flushed as a
// Part before each expression and at the end. "[[" adds one "[", so "No [[1]" compiles to the
// single literal "No [1]"; a "]" outside an expression is plain text.
CompiledText compileText(const QString &text)
{
    CompiledText out;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        // The search starts after the "[", so the expression source excludes both brackets. An
        // unclosed "[" fails the whole text.
        const int end = closingBracket(text, i + 1);
        if (end < 0)
            throw ExpressionError(QStringLiteral("“[”没有对应的“]”：%1").arg(text.mid(i)));
        if (!literal.isEmpty())
            out.m_parts << CompiledText::Part{literal, nullptr, QString()};
        literal.clear();
        const QString source = text.mid(i + 1, end - i - 1);
        // Parse errors leave compileText as ExpressionError. source keeps at most 40 characters
        // plus an ellipsis for fault messages.
        out.m_parts << CompiledText::Part{QString(), Parser(source).parse(),
                                          source.size() > 40 ? source.left(40) + QStringLiteral("…") : source};
        i = end + 1;
    }
    if (!literal.isEmpty())
        out.m_parts << CompiledText::Part{literal, nullptr, QString()};
    return out;
}

// Concatenates literals and printed results in order. Only ArithmeticFault is caught, so an
// ExpressionError from a non-numeric string still leaves this method. faults may be null to drop
// the messages.
QString CompiledText::evaluate(const ExpressionContext &context, QStringList *faults) const
{
    QString out;
    for (const Part &p : m_parts) {
        if (!p.expr) {
            out += p.literal;
            continue;
        }
        try {
            out += printText(reports::evaluate(*p.expr, context));
        } catch (const ArithmeticFault &fault) {
            // Nothing is printed for this expression: a blank is noticed, a wrong figure is not.
            if (faults)
                *faults << QStringLiteral("表达式 [%1]：%2，此处不打印").arg(p.source, fault.reason);
        }
    }
    return out;
}

QList<FieldReference> CompiledText::fields() const
{
    QList<FieldReference> out;
    for (const Part &p : m_parts) {
        if (p.expr)
            collectFields(*p.expr, out);
    }
    return out;
}

bool CompiledText::usesPages() const
{
    for (const Part &p : m_parts) {
        if (p.expr && callsPages(*p.expr))
            return true;
    }
    return false;
}

// Also true for an empty text, which has no parts.
bool CompiledText::isLiteral() const
{
    for (const Part &p : m_parts) {
        if (p.expr)
            return false;
    }
    return true;
}

// All four numeric types are converted to double and go through formatNumber, and a NaN prints as
// nothing. Other types use QVariant::toString.
QString printText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const double d = value.toDouble();
        return std::isnan(d) ? QString() : formatNumber(d);
    }
    case QMetaType::QDate: return formatDate(value.toDate());
    default: return value.toString();
    }
}

QString formatValue(const QVariant &value, const QString &pattern)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Only the first ten characters of a string are tried as a date, so anything after them is
    // ignored when looking for a date.
    QDate date;
    if (value.typeId() == QMetaType::QDate)
        date = value.toDate();
    else if (value.typeId() == QMetaType::QString)
        date = parseDate(value.toString().left(10));
    const bool datePattern = pattern.contains(QLatin1Char('y')) || pattern.contains(QLatin1Char('M')) || pattern.contains(QLatin1Char('d'));
    if (datePattern) {
        // Under a date pattern, a value that is no date prints plainly instead of failing.
        if (!date.isValid())
            return printText(value);
        return date.toString(pattern);
    }
    // Number patterns: the digits after the point give the decimals, a comma asks for grouping.
    const double d = toNumber(value);
    const int point = pattern.indexOf(QLatin1Char('.'));
    // More decimals than a double carries would only print noise (and a long pattern long noise).
    const int decimals = point < 0 ? 0 : std::min(15, int(pattern.size() - point - 1));
    QString out = QString::number(d, 'f', decimals);
    // QLocale::c() omits group separators by default. Resetting its options turns grouping on, so
    // 1234.5 with '#,##0.00' prints 1,234.50.
    if (pattern.contains(QLatin1Char(','))) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::DefaultNumberOptions);
        out = c.toString(d, 'f', decimals);
    }
    // For example, -0.001 with '0.00' rounds to "-0.00". When only zeros, points and commas follow
    // the sign, the sign is dropped.
    if (out.startsWith(QLatin1Char('-')) && out.mid(1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).remove(QLatin1Char(',')).isEmpty())
        out.remove(0, 1); // no "-0.00"
    return out;
}

} // namespace velmora::reports
