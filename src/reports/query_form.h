#pragma once

#include "app/root_window.h"
#include "reports/report_conditions.h"
#include "reports/report_result.h"

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QToolBar;
class QToolButton;

namespace velmora {

class ReportConditionWidget;
class ReportGridWidget;

// The report window of every tabular report (3001–3014, 3016–3021, 9310, 9311). It takes the code
// from CurrentFunction when it is created, gathers the conditions in its condition window, runs the
// report through the report logic and shows the one result it holds.
class TQueryFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TQueryFrm(QWidget *parent = nullptr);
    ~TQueryFrm() override;

    int code() const { return m_code; }
    // 查找 and the first run of a drill-down target. False when the database refused the query (the
    // error has been shown; the grid stays empty).
    bool RunReport();
    // 重置: empties the pick lists and texts of the condition window; dates stay.
    void resetConditions();
    // The double-click on a grid row (a row of the result): opens the detail report or the document,
    // then makes the own code current again and runs the report again.
    void drillDown(int resultRow);
    // 导出: the grid as shown to an .xlsx file; false (and the reason shown) when it failed.
    bool exportTo(const QString &path);
    // 报表打印 (mode 1) and 报表设计 (mode 2): the shown result through the code's template. Without a
    // result "没有数据，不能打印！"; false then.
    bool printReport(int mode);

    const reports::ReportResult *result() const { return m_result.get(); }
    const reports::ReportConditions &lastConditions() const { return m_conditions; }

    QToolBar *toolBar = nullptr;
    QAction *TBSearch = nullptr;
    QAction *TBReset = nullptr;
    QAction *TBExport = nullptr;
    QAction *TBPurchase = nullptr; // 生成进货单, for the reports that propose purchases
    QToolButton *TBPrint = nullptr;
    QAction *TBQuit = nullptr;
    QFrame *PNSearch = nullptr;
    QLabel *PNSearchCaption = nullptr;
    QLabel *Label1 = nullptr; // "(双击显示明细)"
    ReportConditionWidget *condition = nullptr;
    ReportGridWidget *grid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void SetupSearchPanel();
    void saveLayout();
    void exportCommand();
    // 生成进货单: a new purchase bill of the suggested quantities for the supplier of the current row.
    void proposePurchase();

    int m_code = 0;
    bool m_shown = false;
    std::unique_ptr<reports::ReportResult> m_result;
    reports::ReportConditions m_conditions;
    QList<QLabel *> m_statusPanels;
};

} // namespace velmora
