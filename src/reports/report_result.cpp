#include "reports/report_result.h"

#include "app/money.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/pinyin.h"
#include "data/row_cursor.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace velmora::reports {

namespace {

// Adds up figures with a running correction (Neumaier), so a group's sum does not depend on the order
// its rows come in, as far as the 7 places a sum is kept to.
struct FigureSum
{
    double sum = 0;
    double correction = 0;
    bool any = false;

    void add(double x)
    {
        const double t = sum + x;
        correction += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
        any = true;
    }
    // Figures are kept to 7 places everywhere; the same rounding the grouped queries applied.
    // Beyond 9·10^8 a double holds fewer than 7 places, and the sum stands as it is.
    double value() const
    {
        const double v = sum + correction;
        return std::abs(v) < 9e8 ? std::round(v * 1e7) / 1e7 : v;
    }
};

// The place of each of `names` (distinct) in pinyin order.
std::vector<int> pinyinRanks(const std::vector<QString> &names)
{
    std::vector<int> byName(names.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [&](int a, int b) { return pinyin::compare(names[a], names[b]) < 0; });
    std::vector<int> rank(names.size());
    for (std::size_t i = 0; i < byName.size(); ++i)
        rank[byName[i]] = int(i);
    return rank;
}

// Numbers the distinct keys of a column in the order they first come. The keys are short texts read
// a quarter of a million times: an open-addressing table over keys kept side by side in one buffer,
// without a QByteArray made (and its reference counted) per row.
class KeyNumbers
{
public:
    int number(QByteArrayView key)
    {
        if ((count() + 1) * 2 > m_slots.size())
            grow();
        const std::uint32_t hash = hashOf(key);
        std::size_t slot = hash & (m_slots.size() - 1);
        while (m_slots[slot].number >= 0) {
            if (m_slots[slot].hash == hash && this->key(m_slots[slot].number) == key)
                return m_slots[slot].number;
            slot = (slot + 1) & (m_slots.size() - 1);
        }
        const int number = int(count());
        m_slots[slot] = {hash, number};
        m_bytes.append(key);
        m_ends.push_back(m_bytes.size());
        return number;
    }
    QByteArrayView key(int number) const
    {
        const qsizetype begin = number == 0 ? 0 : m_ends[std::size_t(number) - 1];
        return QByteArrayView(m_bytes.constData() + begin, m_ends[std::size_t(number)] - begin);
    }
    std::size_t count() const { return m_ends.size(); }

private:
    struct Slot
    {
        std::uint32_t hash = 0;
        int number = -1;
    };
    static std::uint32_t hashOf(QByteArrayView key)
    {
        // FNV-1a.
        std::uint32_t h = 2166136261u;
        for (char c : key) {
            h ^= std::uint8_t(c);
            h *= 16777619u;
        }
        return h ^ (h >> 15);
    }
    void grow()
    {
        std::vector<Slot> slots(qMax<std::size_t>(64, m_slots.size() * 2));
        for (const Slot &old : m_slots) {
            if (old.number < 0)
                continue;
            std::size_t slot = old.hash & (slots.size() - 1);
            while (slots[slot].number >= 0)
                slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = old;
        }
        m_slots = std::move(slots);
    }

    QByteArray m_bytes;               // the keys one after the other
    std::vector<qsizetype> m_ends;    // where each key ends in m_bytes
    std::vector<Slot> m_slots;
};

} // namespace

ReportResult::ReportResult(int code, QString title, QList<ReportColumn> columns)
    : m_code(code), m_title(std::move(title)), m_columns(std::move(columns)), m_store(m_columns.size())
{}

int ReportResult::columnIndex(const QString &title) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].title == title)
            return c;
    }
    return -1;
}

QVariant ReportResult::footer(int c) const
{
    if (footerSumColumns.contains(c))
        return footerSum(c);
    if (c == footerLabelColumn && hasFooter())
        return QStringLiteral("合计");
    return {};
}

double ReportResult::footerSum(int c) const
{
    if (m_columns[c].type == ColumnType::Money)
        return moneySum(c).value();
    // Figures are kept to 7 places: a plain running sum of a quarter of a million of them shows its
    // binary noise in the footer (216,747,270.999997 for 216,747,271).
    FigureSum sum;
    for (int r = 0; r < m_rows; ++r)
        sum.add(number(r, c));
    return sum.value();
}

money::CentSum ReportResult::moneySum(int c) const
{
    money::CentSum sum;
    for (int r = 0; r < m_rows; ++r)
        sum.addFigure(number(r, c));
    return sum;
}

QString ReportResult::footerText(int c) const
{
    if (footerSumColumns.contains(c))
        return m_columns[c].type == ColumnType::Money ? moneySum(c).text() : formatNumber(footerSum(c));
    return footer(c).toString();
}

QString ReportResult::figureText(ColumnType type, double value)
{
    if (type == ColumnType::Money && money::hasCents(value))
        return money::centsText(money::toCents(value));
    return formatNumber(value);
}

bool ReportResult::isNull(int row, int c) const
{
    const Store &s = m_store[c];
    switch (m_columns[c].type) {
    case ColumnType::Number:
    case ColumnType::Money:
    case ColumnType::Quantity:
    case ColumnType::Price: return std::isnan(s.numbers[row]);
    case ColumnType::Date: return s.days[row] == NullDay;
    case ColumnType::Text: return s.texts[row].isNull();
    }
    return true;
}

QVariant ReportResult::value(int row, int c) const
{
    if (isNull(row, c))
        return {};
    const Store &s = m_store[c];
    switch (m_columns[c].type) {
    case ColumnType::Number:
    case ColumnType::Money:
    case ColumnType::Quantity:
    case ColumnType::Price: return s.numbers[row];
    case ColumnType::Date: return QDate::fromJulianDay(s.days[row]);
    case ColumnType::Text: return s.texts[row];
    }
    return {};
}

QString ReportResult::text(int row, int c) const
{
    if (isNull(row, c))
        return QString();
    const Store &s = m_store[c];
    switch (m_columns[c].type) {
    case ColumnType::Number:
    case ColumnType::Money:
    case ColumnType::Quantity:
    case ColumnType::Price: return figureText(m_columns[c].type, s.numbers[row]);
    case ColumnType::Date: return formatDate(QDate::fromJulianDay(s.days[row]));
    case ColumnType::Text: return s.texts[row];
    }
    return QString();
}

double ReportResult::number(int row, int c) const
{
    if (isNull(row, c))
        return 0;
    const Store &s = m_store[c];
    if (m_columns[c].isFigure())
        return s.numbers[row];
    if (m_columns[c].type == ColumnType::Text) {
        bool ok = false;
        const double v = s.texts[row].toDouble(&ok);
        return ok ? v : 0;
    }
    return 0;
}

QDate ReportResult::date(int row, int c) const
{
    if (m_columns[c].type != ColumnType::Date || isNull(row, c))
        return {};
    return QDate::fromJulianDay(m_store[c].days[row]);
}

int ReportResult::appendRow()
{
    for (int c = 0; c < m_columns.size(); ++c) {
        Store &s = m_store[c];
        switch (m_columns[c].type) {
        case ColumnType::Number:
        case ColumnType::Money:
        case ColumnType::Quantity:
        case ColumnType::Price: s.numbers.push_back(nullNumber()); break;
        case ColumnType::Date: s.days.push_back(NullDay); break;
        case ColumnType::Text: s.texts.emplace_back(); break;
        }
    }
    return m_rows++;
}

void ReportResult::setText(int row, int c, const QString &value)
{
    setValue(row, c, value.isNull() ? QVariant() : QVariant(value));
}

void ReportResult::setNumber(int row, int c, double value)
{
    if (m_columns[c].isFigure())
        storeNumber(row, c, value);
    else
        setValue(row, c, value);
}

void ReportResult::storeNumber(int row, int c, double value)
{
    // Sums over binary amounts carry noise below the cent; money is kept as the cents it stands for.
    m_store[c].numbers[row] = m_columns[c].type == ColumnType::Money ? money::toCentValue(value) : value;
}

void ReportResult::setDate(int row, int c, const QDate &value)
{
    setValue(row, c, value.isValid() ? QVariant(value) : QVariant());
}

void ReportResult::setNull(int row, int c)
{
    setValue(row, c, QVariant());
}

void ReportResult::setValue(int row, int c, const QVariant &v)
{
    Store &s = m_store[c];
    switch (m_columns[c].type) {
    case ColumnType::Number:
    case ColumnType::Quantity:
    case ColumnType::Price: s.numbers[row] = v.isNull() || !v.isValid() ? nullNumber() : v.toDouble(); break;
    // Sums over binary amounts carry noise below the cent; money is kept as the cents it stands for.
    case ColumnType::Money: s.numbers[row] = v.isNull() || !v.isValid() ? nullNumber() : money::toCentValue(v.toDouble()); break;
    case ColumnType::Date: {
        const QDate d = v.isNull() ? QDate() : toDate(v);
        s.days[row] = d.isValid() ? d.toJulianDay() : NullDay;
        break;
    }
    case ColumnType::Text:
        if (v.isNull() || !v.isValid()) {
            s.texts[row] = QString();
        } else if (v.typeId() == QMetaType::QDate) {
            s.texts[row] = formatDate(v.toDate());
        } else if (v.typeId() == QMetaType::Double) {
            s.texts[row] = formatNumber(v.toDouble());
        } else {
            QString t = v.toString();
            s.texts[row] = t.isNull() ? QStringLiteral("") : t;
        }
        break;
    }
}

void ReportResult::readAll(Query &query)
{
    QSqlQuery &q = query.raw();
    if (q.record().count() != m_columns.size()) {
        throw DbError(
            QStringLiteral("report %1 expects %2 columns, the query gave %3").arg(m_code).arg(m_columns.size()).arg(q.record().count()));
    }
    const int n = int(m_columns.size());
    while (q.next()) {
        const int row = appendRow();
        for (int c = 0; c < n; ++c)
            setValue(row, c, q.value(c));
    }
}

void ReportResult::readGrouped(RowCursor &rows, const QList<int> &names, bool counted, const NamesOfIds *namesOfIds)
{
    const int n = int(m_columns.size());
    if (rows.columnCount() != n + (counted ? 1 : 0)) {
        throw DbError(QStringLiteral("report %1 expects %2 columns, the query gave %3")
                          .arg(m_code)
                          .arg(n + (counted ? 1 : 0))
                          .arg(rows.columnCount()));
    }
    QList<int> figures;
    for (int c = 0; c < n; ++c) {
        if (names.contains(c))
            continue;
        if (!m_columns[c].isFigure())
            throw DbError(QStringLiteral("report %1 adds up column %2, which holds no figures").arg(m_code).arg(m_columns[c].title));
        figures << c;
    }
    const std::size_t nameCount = names.size();
    const std::size_t figureCount = figures.size();

    // Few distinct keys stand for many rows (goods in every warehouse): each distinct key of a column
    // is numbered as it first comes, and the rows keep those numbers. A row often has the key of the
    // row before it, which is then not looked up again.
    std::vector<KeyNumbers> numberOf(nameCount);
    std::vector<int> lastNumber(nameCount, -1);
    std::vector<int> rowKeys;
    std::vector<double> rowFigures;
    std::vector<qint64> rowCounts;
    std::size_t count = 0;
    while (rows.next()) {
        for (std::size_t i = 0; i < nameCount; ++i) {
            const QByteArrayView key = rows.utf8(names[int(i)]);
            if (lastNumber[i] < 0 || key != numberOf[i].key(lastNumber[i]))
                lastNumber[i] = numberOf[i].number(key);
            rowKeys.push_back(lastNumber[i]);
        }
        for (int c : figures)
            rowFigures.push_back(rows.isNull(c) ? nullNumber() : rows.number(c));
        if (counted)
            rowCounts.push_back(rows.integer(n));
        ++count;
    }

    // Each distinct key's name (the key itself, or the name of the record it is the id of), each
    // distinct name ranked in pinyin order once; keys of equal names get the same rank.
    std::vector<std::vector<QString>> nameAt(nameCount);
    std::vector<std::vector<int>> nameOfKey(nameCount);
    std::vector<std::vector<qint64>> rankOfKey(nameCount);
    std::vector<std::vector<int>> ranks(nameCount);
    std::vector<qint64> weight(nameCount, 1);
    for (std::size_t i = 0; i < nameCount; ++i) {
        QHash<QString, int> distinct;
        const std::size_t keys = numberOf[i].count();
        nameOfKey[i].resize(keys);
        for (std::size_t k = 0; k < keys; ++k) {
            const QByteArrayView key = numberOf[i].key(int(k));
            const QString name = namesOfIds ? namesOfIds->value(QByteArray::fromRawData(key.data(), key.size())) : QString::fromUtf8(key);
            auto it = distinct.constFind(name);
            if (it == distinct.constEnd()) {
                it = distinct.insert(name, int(nameAt[i].size()));
                nameAt[i].push_back(name);
            }
            nameOfKey[i][k] = it.value();
        }
        ranks[i] = pinyinRanks(nameAt[i]);
        const std::vector<int> &rank = ranks[i];
        rankOfKey[i].resize(keys);
        for (std::size_t k = 0; k < keys; ++k)
            rankOfKey[i][k] = rank[nameOfKey[i][k]];
    }
    for (std::size_t i = nameCount; i-- > 1;)
        weight[i - 1] = weight[i] * qMax<qint64>(1, qint64(nameAt[i].size()));
    // Each row's names as one number in the order of the names (the product of the distinct counts
    // stays far below 2^63 for any account set: goods × warehouses × units).
    std::vector<std::pair<qint64, std::size_t>> order(count);
    for (std::size_t r = 0; r < count; ++r) {
        qint64 key = 0;
        for (std::size_t i = 0; i < nameCount; ++i)
            key += rankOfKey[i][rowKeys[r * nameCount + i]] * weight[i];
        order[r] = {key, r};
    }
    // Ordering the rows by that number brings the rows of equal names together.
    std::sort(order.begin(), order.end());
    rowKeys = {};
    // The figures in that order, copied in one pass (the copies' reads overlap; the adding up below
    // then goes through memory in order).
    std::vector<double> sorted(count * figureCount);
    std::vector<qint64> sortedCounts(counted ? count : 0);
    for (std::size_t r = 0; r < count; ++r) {
        const std::size_t from = order[r].second;
        std::copy_n(rowFigures.data() + from * figureCount, figureCount, sorted.data() + r * figureCount);
        if (counted)
            sortedCounts[r] = rowCounts[from];
    }
    rowFigures = {};
    rowCounts = {};
    // A group's names follow from its number: the rank of each name, and the name of each rank.
    std::vector<std::vector<const QString *>> nameOfRank(nameCount);
    for (std::size_t i = 0; i < nameCount; ++i) {
        nameOfRank[i].resize(nameAt[i].size());
        for (std::size_t n = 0; n < nameAt[i].size(); ++n)
            nameOfRank[i][std::size_t(ranks[i][n])] = &nameAt[i][n];
    }

    reserveRows(int(count));
    std::vector<FigureSum> sums(figureCount);
    for (std::size_t first = 0; first < count;) {
        std::size_t end = first;
        qint64 groupCount = 0;
        std::fill(sums.begin(), sums.end(), FigureSum());
        for (; end < count && order[end].first == order[first].first; ++end) {
            const double *figure = sorted.data() + end * figureCount;
            for (std::size_t f = 0; f < figureCount; ++f) {
                if (!std::isnan(figure[f]))
                    sums[f].add(figure[f]);
            }
            if (counted)
                groupCount += sortedCounts[end];
        }
        if (!counted || groupCount > 0) {
            const int row = appendRow();
            for (std::size_t i = 0; i < nameCount; ++i) {
                const QString &name = *nameOfRank[i][std::size_t(order[first].first / weight[i]) % nameOfRank[i].size()];
                if (!name.isEmpty())
                    m_store[names[int(i)]].texts[row] = name;
            }
            for (std::size_t f = 0; f < figureCount; ++f) {
                if (sums[f].any)
                    storeNumber(row, figures[int(f)], sums[f].value());
            }
        }
        first = end;
    }
}

void ReportResult::reserveRows(int rows)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        Store &s = m_store[c];
        switch (m_columns[c].type) {
        case ColumnType::Number:
        case ColumnType::Money:
        case ColumnType::Quantity:
        case ColumnType::Price: s.numbers.reserve(s.numbers.size() + std::size_t(rows)); break;
        case ColumnType::Date: s.days.reserve(s.days.size() + std::size_t(rows)); break;
        case ColumnType::Text: s.texts.reserve(s.texts.size() + std::size_t(rows)); break;
        }
    }
}

void ReportResult::orderByNames(const QList<int> &columns)
{
    if (m_rows < 2 || columns.isEmpty())
        return;
    // Many rows share few names (goods in every warehouse): each distinct name is ranked in pinyin
    // order once, and the rows are then ordered by whole numbers.
    std::vector<std::vector<int>> ranks;
    for (int c : columns) {
        const std::vector<QString> &texts = m_store[c].texts;
        QHash<QString, int> numberOf;
        std::vector<QString> distinct;
        std::vector<int> rank(m_rows);
        for (int r = 0; r < m_rows; ++r) {
            const QString name = texts[r].isNull() ? QStringLiteral("") : texts[r];
            auto it = numberOf.constFind(name);
            if (it == numberOf.constEnd()) {
                it = numberOf.insert(name, int(distinct.size()));
                distinct.push_back(name);
            }
            rank[r] = it.value();
        }
        const std::vector<int> rankOfNumber = pinyinRanks(distinct);
        for (int &r : rank)
            r = rankOfNumber[r];
        ranks.push_back(std::move(rank));
    }
    std::vector<int> order(m_rows);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const std::vector<int> &rank : ranks) {
            if (rank[a] != rank[b])
                return rank[a] < rank[b];
        }
        return false;
    });
    for (Store &s : m_store) {
        auto permuted = [&](auto &values) {
            if (values.empty())
                return;
            std::remove_reference_t<decltype(values)> out;
            out.reserve(values.size());
            for (int r : order)
                out.push_back(std::move(values[r]));
            values = std::move(out);
        };
        permuted(s.numbers);
        permuted(s.days);
        permuted(s.texts);
    }
}

} // namespace velmora::reports
