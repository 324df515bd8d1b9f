/*
 * Finds print templates and builds the data that each print lays out. A template is looked up by
 * name: a file in the reports folder takes precedence, otherwise default text comes from resource
 * XML, with some placeholders filled from the document kind. documentPrint reads a stored
 * document's rows into a frame built for its document family, or prints a count sheet.
 * reportInfoFor, reportPrintData and gridPrintData wrap report output for printing.
 * samplePrintData fills the same frames with sample rows, so checkTemplateFile lays a template out
 * exactly as preparePrint does for a real print.
 */
#include "reports/print_catalogue.h"

#include "app/file_access.h"
#include "app/function_registry.h"
#include "app/text_format.h"
#include "data/code_table.h"
#include "data/database.h"
#include "documents/count_sheet.h"
#include "documents/document_kinds.h"
#include "documents/document_logic.h"
#include "reports/label_print.h"
#include "reports/ledger.h"
#include "reports/performance_statement.h"
#include "reports/report_catalogue.h"
#include "reports/report_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

static void initPrintTemplateResources()
{
    // The default templates live in velmora_core, a static library: make its resources known.
    Q_INIT_RESOURCE(print_templates);
}

namespace velmora::reports {

namespace {

// Pairs a report code with the name of its print template.
struct NamedTemplate
{
    int code;
    const char *name;
};

// The prints of the ledgers and of 经营业绩表; the report window's reports name theirs in their catalogue
// entry.
const NamedTemplate LedgerTemplates[] = {
    {3022, "RPPayBalance"}, {3023, "RPRecBalance"}, {3024, "RPPayBalanceAmount"}, {3025, "RPRecBalanceAmount"}, {3015, "RPDealIn"},
};

QByteArray resource(const QString &file)
{
    // The static initialiser runs once, registering the resources before the first read. A missing
    // resource yields an empty array, which callers treat as no default.
    static const bool ready = (initPrintTemplateResources(), true);
    Q_UNUSED(ready)
    QFile f(QStringLiteral(":/print_templates/") + file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray filled(const QString &file, const QList<QPair<const char *, QString>> &values)
{
    QString text = QString::fromUtf8(resource(file));
    for (const auto &v : values)
        text.replace(QLatin1String(v.first), v.second.toHtmlEscaped());
    return text.toUtf8();
}

ReportColumn text(const char *title)
{
    // The titles are given as UTF-8 literals, which these helpers convert.
    return {QString::fromUtf8(title), ColumnType::Text};
}
ReportColumn number(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Number};
}
ReportColumn date(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Date};
}
ReportColumn moneyColumn(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Money};
}
ReportColumn quantityColumn(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Quantity};
}
ReportColumn priceColumn(const char *title)
{
    return {QString::fromUtf8(title), ColumnType::Price};
}

// The columns of Q_inout in the view's order.
QList<ReportColumn> inoutColumns()
{
    // These titles must equal the view's column names, which the documentPrint query reads with
    // select *.
    return {text("凭证编号"),    text("品名"),       text("单位"),          quantityColumn("数量"), priceColumn("单价"),
            moneyColumn("金额"), text("备注"),       moneyColumn("总金额"), text("经手人"),         text("往来单位"),
            date("交易日期"),    text("自定义编号"), text("货位"),          text("目的货位"),       number("单据类型")};
}

// Receipts, payments and opening balances print their one t_balance row: number, date, (type,) partner,
// the amount under its own title, handler and remark.
QList<ReportColumn> moneyDocumentColumns(const DocumentKind &kind)
{
    // The order and titles here must match the aliases in moneyDocumentSql. Both add the type
    // column only for money vouchers, so the two must change together.
    QList<ReportColumn> columns{text("凭证编号"), date("交易日期")};
    if (kind.family == DocumentFamily::MoneyVoucher)
        columns << text("收支类型");
    columns << text("往来单位") << ReportColumn{kind.amountTitle, ColumnType::Money} << text("经手人") << text("备注");
    return columns;
}

QString moneyDocumentSql(const DocumentKind &kind)
{
    const QString type = kind.family == DocumentFamily::MoneyVoucher ? QStringLiteral("a.type as \"收支类型\", ") : QString();
    // %1 is empty for kinds other than vouchers. The amount is read from the kind's own column and
    // titled with its own title. The inner select limits rows to this code and id.
    return QStringLiteral("select a.id as \"凭证编号\", a.makedate as \"交易日期\", %1b.name as \"往来单位\", a.%2 as \"%3\", "
                          "c.name as \"经手人\", a.remark as \"备注\" from (select * from t_balance where billtype=:code and id=:id) a "
                          "left join t_basedata b on a.depa=b.id left join t_basedata c on a.maker=c.id")
        .arg(type, kind.amountColumn, kind.amountTitle);
}

// An adjustment's lines with its head values on each: the signed quantities and their value at the cost
// each line was booked at.
QList<ReportColumn> adjustmentColumns()
{
    // The columns must match the aliases of adjustmentSql in order.
    return {text("凭证编号"), date("交易日期"), text("货位"),           text("调整原因"),      text("经手人"),      text("盘点单号"),
            text("品名"),     text("单位"),     quantityColumn("数量"), priceColumn("成本价"), moneyColumn("金额"), text("备注")};
}

QString adjustmentSql(const Database &db)
{
    // The line order comes from the database dialect for alias d rather than from a fixed column.
    return QStringLiteral("select a.id as \"凭证编号\", a.makedate as \"交易日期\", w.name as \"货位\", r.name as \"调整原因\", "
                          "h.name as \"经手人\", a.billid as \"盘点单号\", g.name as \"品名\", u.name as \"单位\", d.num as \"数量\", "
                          "d.cost as \"成本价\", d.num*d.cost as \"金额\", d.remark as \"备注\" "
                          "from t_inoutd d inner join t_inout a on a.id=d.id left join t_basedata w on w.id=a.storage "
                          "left join t_basedata r on r.id=a.reason left join t_basedata h on h.id=a.maker "
                          "left join t_basedata g on g.id=d.name left join t_basedata u on u.id=d.unit where a.id=:id order by ")
           + db.dialect().lineSequence(QStringLiteral("d"));
}

// The count sheet's templates: with the book quantities, and without them for a blind count.
const char *const countSheetTemplate = "RPCountSheet";
// These names are both resource template names and the names that samplePrintData matches against.
const char *const blindCountSheetTemplate = "RPCountSheetBlind";

// A count sheet to fill by hand: its goods with unit and book quantity, the head on every row. The
// counted column stays empty on paper.
DocumentPrint countSheetFrame(bool blind)
{
    // The columns must match the aliases of countSheetSql. The blind variant differs only in its
    // template name.
    DocumentPrint p;
    p.code = countSheetCode;
    p.templateName = QLatin1String(blind ? blindCountSheetTemplate : countSheetTemplate);
    p.data.title = QStringLiteral("盘点单");
    p.data.dataSet = QStringLiteral("DBP1");
    p.data.rows = ReportResult(countSheetCode, p.data.title,
                               {text("盘点单号"), date("盘点日期"), text("货位"), text("商品类别"), text("经手人"), text("品名"),
                                text("单位"), quantityColumn("账面数量"), text("备注")});
    return p;
}

QString countSheetSql()
{
    return QStringLiteral(
        "select c.id as \"盘点单号\", c.makedate as \"盘点日期\", w.name as \"货位\", t.name as \"商品类别\", h.name as \"经手人\", "
        "g.name as \"品名\", u.name as \"单位\", d.booknum as \"账面数量\", d.remark as \"备注\" "
        "from t_countd d inner join t_count c on c.id=d.id left join t_basedata w on w.id=c.storage "
        "left join t_basedata t on t.id=c.category left join t_basedata h on h.id=c.maker "
        "left join t_basedata g on g.id=d.name left join t_basedata u on u.id=d.unit where c.id=:id order by d.line");
}

// The print of a kind's document without its rows: template, data set, title, columns, the columns
// hidden from a line list and the footer. The print of a stored document reads its rows into it; the
// check of a template lays it out with sample rows.
DocumentPrint documentPrintFrame(int code)
{
    DocumentPrint p;
    p.code = code;
    p.templateName = documentTemplateName(code);
    const DocumentKind *kind = documentKind(code);
    // Without a template or a kind, the frame comes back with no rows and an empty template name,
    // which documentPrint turns into an error.
    if (p.templateName.isEmpty() || !kind)
        return p;
    // The title is empty when the code has no registered function.
    const QString caption = FunctionRegistry::find(code) ? FunctionRegistry::find(code)->caption : QString();
    p.data.title = caption;
    switch (kind->family) {
    case DocumentFamily::GoodsBill:
    case DocumentFamily::OpeningStock:
    case DocumentFamily::Transfer:
        // A bill prints in the data set of bills, a line list in the one of the lists.
        p.data.dataSet = kind->family == DocumentFamily::GoodsBill ? QStringLiteral("H") : QStringLiteral("DBP1");
        p.data.rows = ReportResult(code, caption, inoutColumns());
        // The header values repeat on every line; a line list shows only the line's own columns.
        for (const QString &head :
             {QStringLiteral("凭证编号"), QStringLiteral("总金额"), QStringLiteral("经手人"), QStringLiteral("往来单位"),
              QStringLiteral("交易日期"), QStringLiteral("自定义编号"), QStringLiteral("单据类型")})
            p.data.rows.hiddenColumns << p.data.rows.columnIndex(head);
        break;
    case DocumentFamily::MoneyVoucher:
    case DocumentFamily::OpeningBalance:
        p.data.dataSet = QStringLiteral("DBP1");
        // A kind without an amount column gets no columns, and documentPrint then returns the
        // frame without querying.
        if (!kind->amountColumn.isEmpty())
            p.data.rows = ReportResult(code, caption, moneyDocumentColumns(*kind));
        break;
    case DocumentFamily::Adjustment:
        p.data.dataSet = QStringLiteral("DBP1");
        p.data.rows = ReportResult(code, caption, adjustmentColumns());
        for (const QString &head : {QStringLiteral("凭证编号"), QStringLiteral("交易日期"), QStringLiteral("货位"),
                                    QStringLiteral("调整原因"), QStringLiteral("经手人"), QStringLiteral("盘点单号")})
            p.data.rows.hiddenColumns << p.data.rows.columnIndex(head);
        break;
    case DocumentFamily::None: break;
    }
    // Only frames with a column titled 金额 get a footer sum, labelled in the 品名 column. Money
    // documents title their amount after the kind.
    const int amount = p.data.rows.columnIndex(QStringLiteral("金额"));
    if (amount >= 0) {
        p.data.rows.footerSumColumns << amount;
        p.data.rows.footerLabelColumn = p.data.rows.columnIndex(QStringLiteral("品名"));
    }
    return p;
}

} // namespace

QString documentTemplateName(int code)
{
    const DocumentKind *kind = documentKind(code);
    // An unknown code gives an empty name.
    return kind ? kind->printTemplate : QString();
}

QString reportTemplateName(int code, const QString &kind)
{
    if (const ReportDefinition *def = findReport(code)) {
        if (def->kindTemplates.isEmpty())
            return def->templateName;
        const QStringList kinds = salesRankingKinds();
        // An empty kind, or one not in the list (indexOf −1 raised to 0), picks the first
        // template. An index beyond the list picks the last one; for example, the third kind with
        // two templates gets the second.
        const int i = kind.isEmpty() ? 0 : std::max(0, int(kinds.indexOf(salesRankingKind(kind))));
        return def->kindTemplates.at(std::min(i, int(def->kindTemplates.size()) - 1));
    }
    // Ledgers and 3015 are not catalogue reports and are found in the fixed table.
    if (const NamedTemplate *t = entryOfCode(LedgerTemplates, code))
        return QString::fromLatin1(t->name);
    return {};
}

QStringList defaultTemplateNames()
{
    QStringList names;
    for (const DocumentKind &k : documentKinds())
        names << k.printTemplate;
    QStringList byKind;
    for (int code : tabularReportCodes()) {
        const ReportDefinition *def = findReport(code);
        if (!def->templateName.isEmpty())
            names << def->templateName;
        byKind << def->kindTemplates;
    }
    for (const NamedTemplate &t : LedgerTemplates)
        names << QString::fromLatin1(t.name);
    names << QLatin1String(countSheetTemplate) << QLatin1String(blindCountSheetTemplate);
    for (const LabelTemplate &t : labelTemplates())
        names << t.name;
    return names + byKind;
}

QByteArray defaultTemplateText(const QString &name)
{
    // The first document kind using this name decides the default text by its family.
    for (const DocumentKind &k : documentKinds()) {
        if (k.printTemplate != name)
            continue;
        switch (k.family) {
        case DocumentFamily::GoodsBill: return filled(QStringLiteral("bill.xml"), {{"%PARTNER%", k.partnerTitle}});
        // Receipts, payments and opening balances print one document on one sheet.
        case DocumentFamily::MoneyVoucher: return filled(QStringLiteral("money.xml"), {{"%AMOUNT%", k.amountTitle}});
        case DocumentFamily::OpeningBalance:
            return filled(QStringLiteral("opening_balance.xml"), {{"%AMOUNT%", k.amountTitle}, {"%PARTNER%", k.partnerTitle}});
        case DocumentFamily::OpeningStock:
            return filled(QStringLiteral("lines.xml"), {{"%FIELDS%", QStringLiteral("品名,单位,货位,数量,单价,金额,备注")}});
        case DocumentFamily::Transfer:
            return filled(QStringLiteral("lines.xml"), {{"%FIELDS%", QStringLiteral("品名,单位,货位,目的货位,数量,单价,金额,备注")}});
        case DocumentFamily::Adjustment: return resource(QStringLiteral("adjustment.xml"));
        case DocumentFamily::None: break;
        }
    }
    // These names have their own resource files.
    if (name == QLatin1String("RPDealIn"))
        return resource(QStringLiteral("RPDealIn.xml"));
    if (name == QLatin1String(countSheetTemplate))
        return resource(QStringLiteral("count_sheet.xml"));
    if (name == QLatin1String(blindCountSheetTemplate))
        return resource(QStringLiteral("count_sheet_blind.xml"));
    // A label name is answered by the label module's default.
    if (const QByteArray label = defaultLabelTemplateText(name); !label.isEmpty())
        return label;
    // Any other known name falls back to the generic report layout. An unknown name returns empty,
    // which loadTemplate reports as a missing template.
    if (defaultTemplateNames().contains(name))
        return resource(QStringLiteral("report.xml"));
    return {};
}

QString templateFolder(const QString &appDir)
{
    // appDir is joined without a separator, so it must already end in one.
    return appDir + QStringLiteral("reports/");
}

QByteArray readTemplateFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const FileContents file = readRegularFile(path, MaxTemplateFileBytes);
    switch (file.state) {
    case FileState::Regular: break;
    case FileState::Missing: throw TemplateError(shown, 0, QStringLiteral("找不到文件"));
    case FileState::NotRegular: throw TemplateError(shown, 0, QStringLiteral("不是普通文件（可能是文件夹、管道或设备），不能读取"));
    case FileState::NoPermission: throw TemplateError(shown, 0, QStringLiteral("没有权限读取：%1").arg(file.error));
    case FileState::Failed: throw TemplateError(shown, 0, QStringLiteral("不能读取：%1").arg(file.error));
    }
    // The size is shown in MB with one decimal; for example, 3670016 bytes shows as 3.5.
    if (file.tooLarge)
        throw TemplateError(shown, 0,
                            QStringLiteral("文件太大（%1 MB，模板最多 %2 MB）")
                                .arg(double(file.size) / (1024 * 1024), 0, 'f', 1)
                                .arg(MaxTemplateFileBytes / (1024 * 1024)));
    return file.data;
}

LoadedTemplate loadTemplate(const QString &appDir, const QString &name)
{
    LoadedTemplate t;
    const QString path = templateFolder(appDir) + name + QStringLiteral(".xml");
    // Anything under the name, also a pipe, is the user's template: it is read or refused, never waited on.
    if (probeFile(path).state != FileState::Missing) {
        t.source = readTemplateFile(path);
        t.path = path;
        t.fileName = QDir::toNativeSeparators(path);
    } else {
        // The shown name marks the text as the default, and parse errors then point there.
        t.fileName = name + QStringLiteral(".xml（默认模板）");
        t.source = defaultTemplateText(name);
        if (t.source.isEmpty())
            throw TemplateError(t.fileName, 0, QStringLiteral("没有这个模板"));
    }
    t.tpl = parseTemplate(t.source, t.fileName);
    return t;
}

DocumentPrint documentPrint(Database &db, const QString &id)
{
    const QString documentId = id.trimmed();
    // Code 0 means the id is empty or matches no kind's document, so count sheets are tried next.
    const int code = documentId.isEmpty() ? 0 : documentCodeOf(db, documentId);
    if (code == 0 && !documentId.isEmpty()) {
        // A count sheet prints blank, to be filled on the shelf.
        Query sheet(db, QStringLiteral("select blind from t_count where id=:id"));
        sheet.bind(QStringLiteral("id"), documentId).exec();
        if (sheet.next()) {
            // A nonzero blind flag chooses the blind template.
            DocumentPrint p = countSheetFrame(sheet.integer(QStringLiteral("blind")) != 0);
            p.data.suggestedName = documentId;
            Query q(db, countSheetSql());
            q.bind(QStringLiteral(":id"), documentId);
            q.exec();
            p.data.rows.readAll(q);
            return p;
        }
    }
    DocumentPrint p = documentPrintFrame(code);
    // Unknown documents, and kinds without a template, stop here before any query is made.
    if (p.templateName.isEmpty())
        throw UserError(QStringLiteral("没有数据，不能进行此操作！"));
    p.data.suggestedName = documentId;
    // The kind is non-null here, because the frame only carries a template name when a kind was
    // found.
    const DocumentKind *kind = documentKind(code);
    if (kind->family == DocumentFamily::MoneyVoucher || kind->family == DocumentFamily::OpeningBalance) {
        if (kind->amountColumn.isEmpty())
            return p;
        Query q(db, moneyDocumentSql(*kind));
        q.bind(QStringLiteral(":code"), code);
        q.bind(QStringLiteral(":id"), documentId);
        q.exec();
        p.data.rows.readAll(q);
    } else if (kind->family == DocumentFamily::Adjustment) {
        Query q(db, adjustmentSql(db));
        q.bind(QStringLiteral(":id"), documentId);
        q.exec();
        p.data.rows.readAll(q);
    } else if (p.data.rows.columnCount() > 0) {
        Query q(db, QStringLiteral("select * from q_inout where \"凭证编号\"=:id"));
        q.bind(QStringLiteral(":id"), documentId);
        q.exec();
        p.data.rows.readAll(q);
    }
    return p;
}

QString reportInfoFor(int code, const ReportConditions &c, const ReportResult &result)
{
    // Codes without a catalogue definition use the ledger head for ledgers, and otherwise the
    // conditions text.
    const ReportDefinition *def = findReport(code);
    if (!def) {
        if (isLedger(code))
            return ledgerHead(code, c);
        return describeConditions(code, c);
    }
    const QString from = formatDate(c.from);
    const QString to = formatDate(c.to);
    // Two formats: one with full-width colons, and a dashed one with ASCII colons and double
    // spaces.
    const QString dates = QStringLiteral("开始日期：") + from + QStringLiteral(" 结束日期：") + to;
    const QString dashed = QStringLiteral("开始日期:") + from + QStringLiteral("  结束日期:") + to;
    switch (def->info) {
    case InfoRule::Dates: return dates;
    case InfoRule::DatesWarehouse: return c.warehouse.isEmpty() ? dates : dates + QStringLiteral(" 仓库:") + c.warehouse;
    case InfoRule::StockStrip: {
        // The strip is computed from the result rows for the chosen goods.
        const StockDetailStrip strip = stockDetailStrip(result, c.goods);
        return QStringLiteral("品名:") + strip.goods + QStringLiteral("  存货数量:") + formatNumber(strip.quantity)
               + QStringLiteral("  存货金额:") + formatNumber(strip.value);
    }
    case InfoRule::DashedDates: return dashed;
    case InfoRule::DashedCustomer: return dashed + QStringLiteral("  客户名称:") + c.partner;
    case InfoRule::DashedSupplier: return dashed + QStringLiteral("  供 应 商:") + c.partner;
    case InfoRule::Conditions: break;
    }
    // Every other report prints its own conditions, never the text a previous print left behind.
    return describeConditions(code, c);
}

PrintData reportPrintData(const ReportResult &result, const QString &reportInfo, const QString &dataSet)
{
    PrintData d;
    d.dataSet = dataSet;
    d.title = result.title();
    d.reportInfo = reportInfo;
    d.suggestedName = result.title();
    d.rows = result;
    // Only the Jit data set, matched case-insensitively, also gets the info as the FHEAD constant.
    if (dataSet.compare(QLatin1String("Jit"), Qt::CaseInsensitive) == 0)
        d.constants.insert(QStringLiteral("FHEAD"), reportInfo);
    return d;
}

PrintData gridPrintData(const GridExport &grid, int code, const QString &reportInfo)
{
    QList<ReportColumn> columns;
    for (int c = 0; c < grid.columns.size(); ++c) {
        // A column whose every filled cell reads as a number prints as figures (right-aligned).
        bool numeric = false;
        for (int r = 0; r < grid.rowCount; ++r) {
            const QVariant v = grid.cell(r, c);
            if (!v.isValid() || v.toString().isEmpty())
                continue;
            // Double variants count as numbers without parsing.
            bool ok = v.typeId() == QMetaType::Double;
            if (!ok)
                parseNumber(v.toString(), &ok);
            numeric = ok;
            if (!ok)
                break;
        }
        columns << ReportColumn{grid.columns.at(c).title, numeric ? ColumnType::Number : ColumnType::Text};
    }
    ReportResult result(code, grid.title, columns);
    for (int r = 0; r < grid.rowCount; ++r) {
        const int row = result.appendRow();
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = grid.cell(r, c);
            if (!v.isValid() || v.toString().isEmpty())
                continue;
            if (columns.at(c).type == ColumnType::Number) {
                bool ok = false;
                // The column was already checked as numeric, so the parse flag is not looked at
                // again.
                result.setNumber(row, c, v.typeId() == QMetaType::Double ? v.toDouble() : parseNumber(v.toString(), &ok));
            } else {
                // Dates are formatted the same way as report dates; everything else prints as its
                // string.
                result.setText(row, c, v.typeId() == QMetaType::QDate ? formatDate(v.toDate()) : v.toString());
            }
        }
    }
    // Grid prints always use the Jit data set, so they always get FHEAD.
    return reportPrintData(result, reportInfo, QStringLiteral("Jit"));
}

namespace {

// A few rows in which every field holds a value of its column's kind.
void fillSampleRows(ReportResult &r)
{
    // Three rows: money 1234.56, 2469.12 and 3703.68; quantities 12, 13 and 14.
    for (int row = 0; row < 3; ++row) {
        const int at = r.appendRow();
        for (int c = 0; c < r.columnCount(); ++c) {
            switch (r.column(c).type) {
            case ColumnType::Text: r.setText(at, c, QStringLiteral("样例%1").arg(row + 1)); break;
            case ColumnType::Date: r.setDate(at, c, QDate(2026, 1, 1 + row)); break;
            case ColumnType::Money: r.setNumber(at, c, 1234.56 * (row + 1)); break;
            case ColumnType::Quantity: r.setNumber(at, c, 12 + row); break;
            case ColumnType::Price: r.setNumber(at, c, 9.5); break;
            case ColumnType::Number: r.setNumber(at, c, 2001); break;
            }
        }
    }
}

} // namespace

bool samplePrintData(const QString &templateName, PrintData *data)
{
    // One fixed info text serves every sample.
    const QString info = QStringLiteral("开始日期：2026-01-01 结束日期：2026-01-31");
    // Matches are tried in a fixed order (count sheets, document kinds, catalogue reports, then
    // the ledger table), and the first match wins.
    for (const bool blind : {false, true}) {
        if (templateName != QLatin1String(blind ? blindCountSheetTemplate : countSheetTemplate))
            continue;
        *data = countSheetFrame(blind).data;
        data->suggestedName = templateName;
        fillSampleRows(data->rows);
        return true;
    }
    for (const DocumentKind &k : documentKinds()) {
        if (k.printTemplate != templateName)
            continue;
        *data = documentPrintFrame(k.code).data;
        data->suggestedName = templateName;
        fillSampleRows(data->rows);
        return true;
    }
    for (int code : tabularReportCodes()) {
        const ReportDefinition *def = findReport(code);
        const qsizetype kind = def->kindTemplates.indexOf(templateName);
        if (def->templateName != templateName && kind < 0)
            continue;
        ReportConditions conditions = ReportConditions::defaults();
        // For a per-kind template, the kind at the same index is chosen, so the sample gets that
        // variant's columns.
        if (kind >= 0)
            conditions.kind = salesRankingKinds().value(kind);
        ReportResult r = emptyReportResult(code, conditions);
        fillSampleRows(r);
        *data = reportPrintData(r, info);
        return true;
    }
    for (const NamedTemplate &t : LedgerTemplates) {
        if (templateName != QLatin1String(t.name))
            continue;
        // 3015 takes the performance statement's columns and the ledgers take their own, each
        // without a footer label, as in runPerformanceStatement.
        ReportResult r(t.code, reportTitle(t.code), t.code == 3015 ? performanceColumns() : ledgerColumns(t.code));
        r.footerLabelColumn = -1;
        fillSampleRows(r);
        *data = reportPrintData(r, info, QStringLiteral("Jit"));
        return true;
    }
    return false;
}

TemplateCheck checkTemplateFile(const QString &appDir, const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Read and parse errors throw before any sample is made.
    const PrintTemplate tpl = parseTemplate(readTemplateFile(path), shown);
    TemplateCheck check;
    PrintData data;
    // The file's base name chooses the sample data. A name that matches nothing gives used = false
    // and no warnings.
    check.used = samplePrintData(QFileInfo(path).completeBaseName(), &data);
    if (!check.used)
        return check;
    // The same layout a print makes, so what stops the print stops the check.
    check.warnings = layoutPrint(tpl, data, shown, templateFolder(appDir)).warnings;
    return check;
}

LaidOutDocument preparePrint(const QString &appDir, const QString &templateName, const PrintData &data)
{
    // loadTemplate throws for a missing or unreadable template, so no layout is attempted.
    const LoadedTemplate t = loadTemplate(appDir, templateName);
    return layoutPrint(t.tpl, data, t.fileName, templateFolder(appDir));
}

} // namespace velmora::reports
