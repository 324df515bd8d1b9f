// The print-template reader on any bytes: reports/<name>.xml is a file users edit by hand and copy
// between shops. A template is either refused with file, line and reason, or read; one that is read
// writes back into a template that reads the same, and lays out a small bill without crashing.

#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QByteArray>
#include <QDate>

#include <cstdint>

using namespace velmora::reports;

namespace {

PrintData billData()
{
    PrintData d;
    d.dataSet = QStringLiteral("H");
    d.title = QStringLiteral("销售出库单");
    d.reportInfo = QStringLiteral("开始日期：2026-01-01 结束日期：2026-01-31");
    d.rows = velmora::reports::ReportResult(2002, d.title,
                                            {{QStringLiteral("凭证编号"), ColumnType::Text},
                                             {QStringLiteral("往来单位"), ColumnType::Text},
                                             {QStringLiteral("品名"), ColumnType::Text},
                                             {QStringLiteral("单位"), ColumnType::Text},
                                             {QStringLiteral("单价"), ColumnType::Number},
                                             {QStringLiteral("数量"), ColumnType::Number},
                                             {QStringLiteral("金额"), ColumnType::Number},
                                             {QStringLiteral("备注"), ColumnType::Text},
                                             {QStringLiteral("交易日期"), ColumnType::Date}});
    for (int i = 0; i < 3; ++i) {
        const int r = d.rows.appendRow();
        d.rows.setText(r, 0, QStringLiteral("SU2601010001"));
        d.rows.setText(r, 1, QStringLiteral("东方商行"));
        d.rows.setText(r, 2, QStringLiteral("苹果%1").arg(i));
        d.rows.setText(r, 3, QStringLiteral("箱"));
        d.rows.setNumber(r, 4, 12.5 * (i + 1));
        d.rows.setNumber(r, 5, 2 + i);
        d.rows.setNumber(r, 6, 12.5 * (i + 1) * (2 + i));
        d.rows.setNull(r, 7);
        d.rows.setDate(r, 8, QDate(2026, 1, 5));
    }
    d.rows.footerSumColumns = {5, 6};
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const PrintData bill = billData();
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    PrintTemplate tpl;
    try {
        tpl = parseTemplate(xml, QStringLiteral("2002.xml"));
    } catch (const TemplateError &e) {
        if (e.reason().isEmpty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    // What the designer saves is what it read.
    try {
        if (!(parseTemplate(writeTemplate(tpl), QStringLiteral("2002.xml")) == tpl))
            __builtin_trap();
    } catch (const TemplateError &) {
        __builtin_trap();
    }
    try {
        const LaidOutDocument doc = layoutPrint(tpl, bill, QStringLiteral("2002.xml"), QStringLiteral("/nonexistent"));
        if (doc.pages.isEmpty())
            __builtin_trap();
    } catch (const TemplateError &) {
        // Fields the bill does not have: refused by name before anything is laid out.
    }
    return 0;
}
