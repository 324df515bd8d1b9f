/*
 * Builds the print data for price labels and finds their templates. labelPrintData looks up each
 * requested goods, formats its prices and lays the copies out `across` to a detail row. Each copy
 * fills one group of seven fields. labelsOfBill turns a bill's lines into requests.
 * defaultLabelTemplateText loads a template's built-in XML from the Qt resources.
 */
#include "reports/label_print.h"

#include "app/text_format.h"
#include "data/database.h"
#include "documents/goods_catalogue.h"

#include <QFile>

#include <algorithm>
#include <cmath>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits here at file scope.
static void initLabelTemplateResources()
{
    Q_INIT_RESOURCE(print_templates);
}

namespace velmora::reports {

namespace {

// The order here must match the order of `values` in labelPrintData; a label's field f is column
// slot × 7 + f.
const QStringList LabelFields = {QStringLiteral("品名"),   QStringLiteral("规格"),   QStringLiteral("单位"), QStringLiteral("售价"),
                                 QStringLiteral("零售价"), QStringLiteral("批发价"), QStringLiteral("条码")};

QString priceText(const QString &price)
{
    bool ok = false;
    const double v = parseNumber(price, &ok);
    // An unreadable or zero price prints as blank rather than as 0.
    return ok && v != 0 ? formatAmount(v) : QString();
}

} // namespace

const QList<LabelTemplate> &labelTemplates()
{
    static const QList<LabelTemplate> list = {
        {QStringLiteral("RPLabel40x30"), QStringLiteral("价签 40×30 毫米"), 1},
        {QStringLiteral("RPLabel60x40"), QStringLiteral("价签 60×40 毫米"), 1},
        {QStringLiteral("RPLabelA4"), QStringLiteral("价签 A4 整张（3×8 张，70×37 毫米）"), 3},
    };
    return list;
}

// The name is matched without regard to case, the caption exactly. The pointer refers into the
// static list, so it stays valid.
const LabelTemplate *findLabelTemplate(const QString &nameOrCaption)
{
    for (const LabelTemplate &t : labelTemplates()) {
        if (t.name.compare(nameOrCaption, Qt::CaseInsensitive) == 0 || t.caption == nameOrCaption)
            return &t;
    }
    return nullptr;
}

QByteArray defaultLabelTemplateText(const QString &name)
{
    // Registers the resources once, on the first call.
    static const bool ready = (initLabelTemplateResources(), true);
    Q_UNUSED(ready)
    const LabelTemplate *t = findLabelTemplate(name);
    // Only the exact, case-sensitive template name is accepted; a caption or a differently cased
    // name gives an empty result.
    if (!t || t->name != name)
        return {};
    // The "RPLabel" prefix is dropped and the rest lowercased: "RPLabelA4" reads
    // ":/print_templates/label_a4.xml".
    QFile f(QStringLiteral(":/print_templates/label_") + name.mid(QStringLiteral("RPLabel").size()).toLower() + QStringLiteral(".xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

PrintData labelPrintData(Database &db, const QList<LabelRequest> &labels, int across)
{
    across = std::max(1, across);
    QList<ReportColumn> columns;
    // With across 3 there are 21 columns; the first group keeps the plain names and the others get
    // _2 and _3.
    for (int k = 1; k <= across; ++k) {
        for (const QString &f : LabelFields)
            columns << ReportColumn{k == 1 ? f : QStringLiteral("%1_%2").arg(f).arg(k), ColumnType::Text};
    }
    PrintData data;
    data.dataSet = QStringLiteral("DBP1");
    data.title = QStringLiteral("价签");
    data.suggestedName = QStringLiteral("价签");
    data.rows = ReportResult(0, data.title, columns);
    int total = 0;
    // Starting at `across` makes the first copy open a row. Copies of different goods share a row:
    // with across 3, counts 2 and 2 give rows A A B and B, then two blanks.
    int slot = across; // the next label's place in its row; a full row starts the next
    int row = -1;
    for (const LabelRequest &l : labels) {
        if (l.count < 0)
            throw UserError(QStringLiteral("“%1”的价签张数不能为负数").arg(l.goods));
        // A missing goods throws even when its count is 0.
        const std::optional<GoodsRecord> r = findGoodsRecord(db, l.goods);
        if (!r)
            throw UserError(QStringLiteral("货品“%1”不存在").arg(l.goods));
        total += l.count;
        // The total is cumulative over all requests, so the exception can come partway through
        // building the data, which is then discarded.
        if (total > maxLabels)
            throw UserError(QStringLiteral("一次最多打印 %1 张价签").arg(maxLabels));
        const QString retail = priceText(r->retailPrice);
        const QStringList values = {r->name,
                                    r->spec,
                                    r->unit,
                                    retail.isEmpty() ? QString() : QStringLiteral("￥") + retail,
                                    retail,
                                    priceText(r->wholesalePrice),
                                    r->barcodes.value(0)};
        for (int i = 0; i < l.count; ++i) {
            if (slot == across) {
                row = data.rows.appendRow();
                // Each new row is blanked first, so slots left unused at the end print as empty
                // text.
                for (int c = 0; c < columns.size(); ++c)
                    data.rows.setText(row, c, QString());
                slot = 0;
            }
            for (int f = 0; f < values.size(); ++f)
                data.rows.setText(row, slot * int(LabelFields.size()) + f, values[f]);
            ++slot;
        }
    }
    return data;
}

QList<LabelRequest> labelsOfBill(Database &db, const QString &billId)
{
    Query q(db, QStringLiteral("select g.name as goods, d.num as num from t_inoutd d inner join t_basedata g on g.id=d.name "
                               "where d.id=:id order by ")
                    + db.dialect().lineSequence(QStringLiteral("d")));
    q.bind(QStringLiteral("id"), billId).exec();
    QList<LabelRequest> out;
    while (q.next()) {
        // Units received are whole labels; a part of a unit (a weighed goods) still gets one.
        const double n = std::abs(q.number(QStringLiteral("num")));
        out.append({q.text(QStringLiteral("goods")), std::max(1, int(std::ceil(n - 1e-9)))});
    }
    return out;
}

} // namespace velmora::reports
