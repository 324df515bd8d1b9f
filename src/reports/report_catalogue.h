#pragma once

#include "reports/report_result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::reports {

struct ReportConditions;

// The condition window a report embeds in its search panel.
enum class ConditionWindow {
    None,      // no conditions
    DateRange, // TConDFrm: dates and up to two pick lists
    OneList,   // TConFrm: one pick list
    Full,      // TConFFrm: dates and five pick lists
    Info,      // TconEFrm: the goods, quantity and value strip of 存货明细表
};

// What a double-click on a row opens.
enum class DrillKind { None, Report, Document };

// How the row double-clicked becomes the DrillDownFilter of what it opens.
enum class DrillFilter {
    None,
    PayablePartner,    // the partner of column 0: its purchases, returns, payments and opening payables
    ReceivablePartner, // the partner of column 0: its sales, returns, receipts and opening receivables
    KeyText,           // the bare text of the key column (存货明细表 takes the goods name)
    DocumentNumber,    // the kind (billtype) in column 0 and the number in column 1: that document
};

struct DrillRule
{
    DrillKind kind = DrillKind::None;
    int target = 0; // the report opened; a document opens in the browser of its own kind
    DrillFilter filter = DrillFilter::None;
    QString keyColumn; // KeyText: the column title whose text is handed over
};

// How a print of the report makes its ReportInfo text (the condition line above the rows).
enum class InfoRule {
    Conditions,     // describeConditions: the conditions the window shows
    Dates,          // "开始日期：… 结束日期：…"
    DatesWarehouse, // the same, and " 仓库:…" when a warehouse is chosen
    StockStrip,     // 存货明细表: the goods, quantity and value left
    DashedDates,    // "开始日期:…  结束日期:…"
    DashedCustomer, // the same, and "  客户名称:…"
    DashedSupplier, // the same, and "  供 应 商:…"
};

// The catalogue entry of one tabular report of the report window: everything the window, velmora-cli,
// the exports and printing need to know about it besides its columns (reportLayout) and its SQL
// (reportSql).
struct ReportDefinition
{
    int code = 0;
    ConditionWindow condition = ConditionWindow::None;
    int searchPanelHeight = 83;
    QString panelCaption;   // shown in the search panel of reports without a condition window
    bool showsHint = false; // "(双击显示明细)"
    QString listLabel;      // OneList: the caption of its pick list
    DrillRule drill;
    QString templateName;      // the print template; empty when it depends on the query kind (kindTemplates)
    QStringList kindTemplates; // 3006: one template per query kind, in salesRankingKinds() order
    InfoRule info = InfoRule::Conditions;
    int linesOf = 0;               // a list of document lines (进货明细表 …): the goods kind whose lines it lists
    bool proposesPurchase = false; // 库存预警表: 生成进货单 opens a purchase bill of the suggested quantities
    int layoutSection() const { return code * 10 + 8; }
};

// Columns, hidden columns and footer fields of one run (销售排行榜 varies with its query kind).
struct ReportLayout
{
    QList<ReportColumn> columns;
    QList<int> hidden;
    QList<int> footerSums;
    int footerLabel = 0;
};

// Every report of the report window: 3001–3014, 3016–3021, 3026, 3027, 9310, 9311.
const QList<int> &tabularReportCodes();
const ReportDefinition *findReport(int code);
ReportLayout reportLayout(int code, const ReportConditions &conditions);
// The caption the function registry gives the code.
QString reportTitle(int code);

} // namespace velmora::reports
