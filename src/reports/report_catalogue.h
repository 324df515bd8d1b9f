#pragma once

#include "reports/report_result.h"

#include <QList>
#include <QString>

namespace velmora::reports {

struct ReportConditions;

// The condition window a report embeds in its search panel.
enum class ConditionWindow {
    None,        // no conditions
    DateRange,   // TConDFrm: dates and up to two pick lists
    OneList,     // TConFrm: one pick list
    Full,        // TConFFrm: dates and five pick lists
    Info,        // TconEFrm: the goods, quantity and value strip of 存货明细表
};

// What a double-click on a row opens.
enum class DrillKind { None, Report, Document };

// The fixed facts of one tabular report of the report window.
struct ReportDefinition
{
    int code = 0;
    ConditionWindow condition = ConditionWindow::None;
    int searchPanelHeight = 83;
    QString panelCaption;     // shown in the search panel of reports without a condition window
    bool showsHint = false;   // "(双击显示明细)"
    QString label1;           // caption of the first pick list (cb1)
    QString label2;           // caption of the second pick list (cb2), empty when hidden
    DrillKind drill = DrillKind::None;
    int drillTarget = 0;      // the report a double-click opens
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

// Every report of the report window: 3001–3014, 3016–3021, 9310, 9311.
const QList<int> &tabularReportCodes();
const ReportDefinition *findReport(int code);
ReportLayout reportLayout(int code, const ReportConditions &conditions);
// The caption the function registry gives the code.
QString reportTitle(int code);

} // namespace velmora::reports
