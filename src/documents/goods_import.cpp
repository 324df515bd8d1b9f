/*
 * Turns a parsed table file into a GoodsImportPlan, applies that plan, and builds export rows from
 * the catalogue. planGoodsImport maps header titles to goods fields and lays each file row over
 * the stored record of the same name, or over a fresh record. It gathers cell and checker problems
 * in file-line order, then compares the accepted rows with the stored records to fill the preview
 * lines and counters. applyGoodsImport refuses a plan with problems and hands its records to
 * storeGoodsRecords. goodsExportRows writes the same goodsFields() titles in the same order for
 * header and rows.
 */
#include "documents/goods_import.h"

#include "app/session.h"
#include "data/database.h"

#include <QHash>
#include <QPair>

#include <algorithm>

namespace velmora {

GoodsImportPlan planGoodsImport(Session &s, const TableFile &file)
{
    GoodsImportPlan plan;
    if (!file.error.isEmpty()) {
        plan.problems << file.error;
        return plan;
    }
    // Maps a file column index to its goods field. A field that appears again is reported, and its
    // later column is dropped.
    QHash<int, GoodsField> columns;
    int nameColumn = -1;
    for (int c = 0; c < file.header.size(); ++c) {
        const std::optional<GoodsField> f = goodsFieldOfTitle(file.header[c]);
        if (!f) {
            if (!file.header[c].trimmed().isEmpty())
                plan.ignoredColumns << file.header[c].trimmed();
            continue;
        }
        // The search runs over the values, not the keys, so it finds a field already taken by an
        // earlier column, such as a second 品名 column.
        if (std::find(columns.cbegin(), columns.cend(), *f) != columns.cend()) {
            plan.problems << QStringLiteral("列“%1”出现了两次").arg(file.header[c].trimmed());
            continue;
        }
        columns.insert(c, *f);
        if (*f == GoodsField::Name)
            nameColumn = c;
    }
    // Header problems found above are kept, but an empty file or header ends the plan here with
    // one added problem.
    if (file.header.isEmpty() || file.rows.isEmpty()) {
        plan.problems << QStringLiteral("文件中没有货品（第一行是列名，从第二行起每行一个货品）");
        return plan;
    }
    if (nameColumn < 0) {
        plan.problems << QStringLiteral("文件中没有“品名”列");
        return plan;
    }
    // Duplicate columns stop the plan before any row is read.
    if (!plan.problems.isEmpty())
        return plan;

    // Keyed by name. If two stored goods share a name, the later one loaded wins.
    QHash<QString, GoodsRecord> stored;
    for (const GoodsRecord &r : loadGoodsCatalogue(s.AdoConn))
        stored.insert(r.name, r);

    QList<GoodsRecord> checked;
    QList<int> checkedLines;
    QList<bool> isNew;
    // Bad rows in file order, whichever check found them.
    QList<QPair<int, QString>> badRows;
    for (int i = 0; i < file.rows.size(); ++i) {
        const QStringList &row = file.rows[i];
        const int line = file.lineNumbers.value(i, i + 2);
        const QString name = row.value(nameColumn).trimmed();
        const bool known = stored.contains(name);
        GoodsRecord r = known ? stored.value(name) : GoodsRecord();
        r.name = name;
        bool rowOk = true;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            const QString cell = row.value(it.key());
            // An empty cell keeps the stored value, or the default for a new record.
            if (it.value() == GoodsField::Name || cell.trimmed().isEmpty())
                continue;
            // A row with any cell that fails to parse is left out of checked, so checkGoodsRecords
            // never sees it.
            if (!setGoodsFieldText(r, it.value(), cell)) {
                badRows.append({line, QStringLiteral("第%1行（%2）：停用“%3”应为“是”或“否”").arg(line).arg(name, cell)});
                rowOk = false;
            }
        }
        if (!rowOk)
            continue;
        checked << r;
        checkedLines << line;
        isNew << !known;
    }
    // p.index points into checked, which is why checkedLines is kept parallel to it.
    for (const GoodsProblem &p : checkGoodsRecords(s.AdoConn, checked)) {
        const QString name = checked[p.index].name;
        const int line = checkedLines[p.index];
        badRows.append({line, name.isEmpty() ? QStringLiteral("第%1行：%2").arg(line).arg(p.text)
                                             : QStringLiteral("第%1行（%2）：%3").arg(line).arg(name, p.text)});
    }
    // The stable sort by line keeps problems of the same line in the order they were found: cell
    // errors first, then checker results.
    std::stable_sort(badRows.begin(), badRows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &bad : std::as_const(badRows))
        plan.problems << bad.second;
    // The comparison runs even when problems exist; the counts and change lines then serve only
    // the preview, since ok() stays false.
    for (int i = 0; i < checked.size(); ++i) {
        const GoodsRecord &r = checked[i];
        if (isNew[i]) {
            ++plan.added;
            plan.changes << QStringLiteral("第%1行 新货品 %2").arg(checkedLines[i]).arg(r.name);
        } else {
            // isNew is false here only when the name was in stored, so this returns the loaded
            // record.
            const GoodsRecord &old = stored[r.name];
            QStringList what;
            for (const GoodsFieldInfo &f : goodsFields()) {
                const QString before = goodsFieldText(old, f.field);
                const QString after = goodsFieldText(r, f.field);
                if (before != after)
                    what << QStringLiteral("%1 %2 → %3")
                                .arg(f.title, before.isEmpty() ? QStringLiteral("（空）") : before,
                                     after.isEmpty() ? QStringLiteral("（空）") : after);
            }
            // Rows equal to what is stored are counted but kept out of records, so applying the
            // plan writes nothing for them.
            if (what.isEmpty()) {
                ++plan.unchanged;
                continue;
            }
            ++plan.changed;
            plan.changes << QStringLiteral("第%1行 修改 %2：%3").arg(checkedLines[i]).arg(r.name, what.join(QStringLiteral("，")));
        }
        plan.records << r;
        plan.recordLines << checkedLines[i];
    }
    return plan;
}

void applyGoodsImport(Session &s, GoodsImportPlan &plan)
{
    // All problems go into one message, one per line.
    if (!plan.ok())
        throw UserError(plan.problems.join(QLatin1Char('\n')));
    // An empty plan returns without calling the store.
    if (plan.records.isEmpty())
        return;
    storeGoodsRecords(s, plan.records);
}

QList<QStringList> goodsExportRows(Database &db)
{
    QList<QStringList> rows;
    QStringList header;
    for (const GoodsFieldInfo &f : goodsFields())
        header << f.title;
    rows << header;
    // One row per loaded record, with cells in goodsFields() order to match the header.
    for (const GoodsRecord &r : loadGoodsCatalogue(db)) {
        QStringList row;
        for (const GoodsFieldInfo &f : goodsFields())
            row << goodsFieldText(r, f.field);
        rows << row;
    }
    return rows;
}

} // namespace velmora
