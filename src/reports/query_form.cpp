/*
 * A query-report window: it builds a toolbar, a search panel holding a condition widget chosen by
 * the report code, and a result grid with status panels. The code is read from the session's
 * current function when the window is built. On the first show the panel is set up, and the report
 * runs at once if the session carries a drill-down filter. RunReport reads the conditions, runs
 * the query and hands the single ReportResult to the grid; export, print, drill-down and purchase
 * proposal then read that result. Drill-down and purchase proposal open other forms through the
 * session's shared DrillDownFilter and current function, then select this report again and rerun
 * it.
 */
#include "reports/query_form.h"

#include "app/form_factory_window.h"
#include "app/grid_layout.h"
#include "app/ini_file.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "data/db_error.h"
#include "data/lookup_lists.h"
#include "documents/in_out_form.h"
#include "reports/date_condition_widget.h"
#include "reports/full_condition_dialog.h"
#include "reports/info_strip_dialog.h"
#include "reports/list_condition_dialog.h"
#include "reports/print_catalogue.h"
#include "reports/print_preview_window.h"
#include "reports/report_catalogue.h"
#include "reports/report_condition_widget.h"
#include "reports/report_export_widget.h"
#include "reports/report_grid_widget.h"
#include "reports/report_runner.h"
#include "reports/stock_warning.h"
#include "security/rights.h"

#include "reports/report_keys_widget.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora {

using namespace reports;

namespace {

// Registers the factory under FormKind::TQueryFrm, so the window can be opened by its kind.
const FormRegistration registration(FormKind::TQueryFrm, [](QWidget *parent) -> QDialog * { return new TQueryFrm(parent); });

// Picks the condition widget from the report definition. It returns null for an unknown code or
// ConditionWindow::None, and then the panel shows a caption instead. Only the one-list widget is
// given the code when it is built.
ReportConditionWidget *createCondition(int code, QWidget *parent)
{
    const ReportDefinition *def = findReport(code);
    if (!def)
        return nullptr;
    switch (def->condition) {
    case ConditionWindow::OneList: return new TConFrm(code, parent);
    case ConditionWindow::Full: return new TConFFrm(parent);
    case ConditionWindow::Info: return new TconEFrm(parent);
    case ConditionWindow::DateRange: return new ReportDateCondition(parent);
    case ConditionWindow::None: break;
    }
    return nullptr;
}

} // namespace

TQueryFrm::TQueryFrm(QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TQueryFrm"));
    // Read once here. Later changes to CurrentFunction, as drill-down and SelectFunction make, do
    // not change which report this window runs.
    m_code = session().CurrentFunction.code;
    resize(900, 600);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar = new QToolBar(body());
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBSearch = toolBar->addAction(QStringLiteral("查找"), this, [this] { RunReport(); });
    TBReset = toolBar->addAction(QStringLiteral("重置"), this, &TQueryFrm::resetConditions);
    TBExport = toolBar->addAction(QStringLiteral("导出"), this, &TQueryFrm::exportCommand);
    // Added only when the report's definition sets proposesPurchase.
    if (const ReportDefinition *def = findReport(m_code); def && def->proposesPurchase)
        TBPurchase = toolBar->addAction(QStringLiteral("生成进货单"), this, &TQueryFrm::proposePurchase);
    TBExport->setObjectName(QStringLiteral("TBExport"));
    // The button hands printReport a mode: 2 opens the template designer, and any other value
    // opens the preview.
    TBPrint = newPrintButton(this, toolBar, QStringLiteral("打印"), QStringLiteral("报表打印"), QStringLiteral("报表设计"),
                             [this](int mode) { printReport(mode); });
    toolBar->addSeparator();
    TBQuit = toolBar->addAction(QStringLiteral("退出"), this, &QDialog::close);
    TBSearch->setObjectName(QStringLiteral("TBSearch"));
    TBReset->setObjectName(QStringLiteral("TBReset"));
    TBQuit->setObjectName(QStringLiteral("TBQuit"));
    giveReportKeys(TBSearch, TBReset, TBExport, TBQuit);
    layout->addWidget(toolBar);

    PNSearch = new QFrame(body());
    PNSearch->setObjectName(QStringLiteral("PNSearch"));
    PNSearch->setFrameShape(QFrame::StyledPanel);
    // A starting height only; SetupSearchPanel sets the report's own height.
    PNSearch->setFixedHeight(83);
    auto *panelLayout = new QVBoxLayout(PNSearch);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    PNSearchCaption = new QLabel(PNSearch);
    PNSearchCaption->setAlignment(Qt::AlignCenter);
    PNSearchCaption->setFont(condition_ui::songtiFont(PNSearchCaption->font(), 19, true));
    PNSearchCaption->setStyleSheet(QStringLiteral("color: blue;"));
    Label1 = new QLabel(QStringLiteral("(双击显示明细)"), PNSearch);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->hide();
    panelLayout->addWidget(PNSearchCaption, 1);
    panelLayout->addWidget(Label1);
    layout->addWidget(PNSearch);

    // Kept hidden until SetupSearchPanel prepares it for the code.
    condition = createCondition(m_code, PNSearch);
    if (condition) {
        condition->hide();
        panelLayout->addWidget(condition, 1);
    }

    grid = new ReportGridWidget(body());
    grid->setObjectName(QStringLiteral("grid"));
    connect(grid, &ReportGridWidget::rowActivated, this, &TQueryFrm::drillDown);
    layout->addWidget(grid, 1);

    // Five fixed-width status panels; only the first is written, with the row count.
    for (int width : {100, 100, 100, 150, 200}) {
        auto *panel = new QLabel(StatusBar);
        panel->setFixedWidth(width);
        StatusBar->addWidget(panel);
        m_statusPanels << panel;
    }
}

TQueryFrm::~TQueryFrm()
{
    // Must run before the grid lets go of the result. It reads the grid's column widths and writes
    // only when a result exists.
    saveLayout();
    // The grid must not read the result while the window's children go away after it.
    grid->showResult(nullptr);
}

void TQueryFrm::showEvent(QShowEvent *event)
{
    TRootFrm::showEvent(event);
    // m_shown makes FormShow run just once. Spontaneous show events from the window system are
    // ignored.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TQueryFrm::FormShow()
{
    setWindowTitle(session().CurrentFunction.caption);
    // The grid lets go before the result is freed, so it never points to a deleted result.
    grid->showResult(nullptr);
    m_result.reset();
    SetupSearchPanel();
    // A drill-down target runs at once; a report opened from the menu waits for 查找.
    if (!session().DrillDownFilter.isEmpty())
        RunReport();
}

void TQueryFrm::SetupSearchPanel()
{
    const ReportDefinition *def = findReport(m_code);
    if (!def)
        return;
    PNSearch->setFixedHeight(def->searchPanelHeight);
    // With a condition widget, the caption and hint stay hidden and the widget fills the panel.
    if (condition) {
        PNSearchCaption->hide();
        Label1->hide();
        condition->prepare(m_code);
        condition->show();
        condition->raise();
        return;
    }
    // Without a condition widget, the caption shows only when the definition gives one, and the
    // hint only when showsHint is set.
    PNSearchCaption->setText(def->panelCaption);
    PNSearchCaption->setVisible(!def->panelCaption.isEmpty());
    Label1->setVisible(def->showsHint);
}

bool TQueryFrm::RunReport()
{
    // Defaults first, then whatever the condition widget fills in.
    ReportConditions c = ReportConditions::defaults();
    if (condition)
        condition->readConditions(m_code, c);
    // Reports 3012, 3007, 3013 and 3014 take the session's drill-down filter. 3012 uses it as the
    // goods condition, the other three as the drill-down filter, and every other code ignores it.
    switch (m_code) {
    case 3012: c.goods = session().DrillDownFilter; break;
    case 3007:
    case 3013:
    case 3014: c.drillDownFilter = session().DrillDownFilter; break;
    default: break;
    }
    // The grid lets go of the last result before the next one is read: one result at a time.
    grid->showResult(nullptr);
    m_result.reset();
    m_statusPanels[0]->clear();
    // DbError is caught first and shown as a stop message; other UserErrors are shown as
    // information. On failure there is no result, and m_conditions keeps the last successful run.
    try {
        m_result = std::make_unique<ReportResult>(runReportQuery(session().AdoConn, m_code, c));
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return false;
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
        return false;
    }
    // Stored only after a successful run, so export and print describe the conditions of the rows
    // on show.
    m_conditions = c;
    const QList<int> widths = loadReportGridWidths(session().gridIniPath(), m_code, m_result->columnCount());
    grid->showResult(m_result.get(), widths);
    // Until the user has set widths for this report, the columns fit what they show.
    if (!IniFile(session().gridIniPath()).hasSection(QString::number(reportLayoutSection(m_code))))
        grid->fitColumns();
    // Only the info-strip condition window gets a strip, built from the result and the goods
    // condition.
    if (auto *strip = qobject_cast<TconEFrm *>(condition))
        strip->showStrip(stockDetailStrip(*m_result, c.goods));
    // For example, 25 rows show "共25条".
    m_statusPanels[0]->setText(QStringLiteral("共%1条").arg(m_result->rowCount()));
    return true;
}

void TQueryFrm::resetConditions()
{
    if (condition)
        condition->resetInputs();
}

void TQueryFrm::drillDown(int resultRow)
{
    // Does nothing without a result or with an empty one.
    if (!m_result || m_result->rowCount() == 0)
        return;
    const DrillDown target = drillDownFor(*m_result, resultRow);
    if (target.kind == DrillKind::None)
        return;
    Session &s = session();
    // Saved so a document target can restore it afterwards.
    const QString remembered = s.DrillDownFilter;
    s.DrillDownFilter = target.filter;
    try {
        // A Report target opens another window of this class for the target code; any other kind
        // opens a browser for it. Errors are shown, and the filter is still restored below.
        if (target.kind == DrillKind::Report)
            OpenFunctionForm(FormKind::TQueryFrm, target.code, this);
        else
            OpenBrowser(target.code, this);
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
    }
    // A detail report hands nothing back; a document list gives the detail its own selection back.
    s.DrillDownFilter = target.kind == DrillKind::Document ? remembered : QString();
    // Makes this report the current function again before it reruns.
    SelectFunction(m_code);
    RunReport();
}

void TQueryFrm::proposePurchase()
{
    Session &s = session();
    // The right is checked on 2001, the function this method selects for the purchase form.
    if (!HasRight(2001, RightAdd)) {
        ShowMessageBox(QStringLiteral("您没有新增进货单的权限！"), MessageKind::Information);
        return;
    }
    QList<StockShortage> shortages;
    try {
        // Only a DbError is caught here.
        shortages = stockShortages(s.AdoConn);
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    if (shortages.isEmpty()) {
        ShowMessageBox(QStringLiteral("没有库存低于最低库存的货品，不需要进货。"), MessageKind::Information);
        return;
    }
    // The supplier of the current row's goods when it is short, else of the first short goods.
    QString supplier = shortages.first().supplier;
    // The grid's current row is mapped to the result row through the model's resultRow. If several
    // shortages name the same goods, the last one wins.
    if (m_result && grid->view()->currentIndex().isValid()) {
        const int row = grid->model()->resultRow(grid->view()->currentIndex().row());
        const QString goods = m_result->text(row, m_result->columnIndex(QStringLiteral("品名")));
        for (const StockShortage &shortage : std::as_const(shortages)) {
            if (shortage.goods == goods)
                supplier = shortage.supplier;
        }
    }
    const Document proposal = purchaseProposal(s, supplier);
    // editMode is set after selecting 2001 and before the form is built.
    SelectFunction(2001);
    s.CurrentFunction.editMode = 1;
    {
        // The block ends the form's life before this report is selected and run again.
        TInOutFrm form(this);
        // Filled once the form has set itself up for a new bill on showing, which empties it.
        QTimer::singleShot(0, &form, [&form, proposal] { form.fillProposal(proposal); });
        form.exec();
    }
    SelectFunction(m_code);
    RunReport();
}

void TQueryFrm::exportCommand()
{
    // The export command is told whether any result exists.
    runExportCommand(this, bool(m_result), grid->exportView(windowTitle(), describeConditions(m_code, m_conditions)));
}

bool TQueryFrm::exportTo(const QString &path)
{
    // Returns false without exporting when there is no result.
    return m_result && exportGridTo(path, grid->exportView(windowTitle(), describeConditions(m_code, m_conditions)));
}

bool TQueryFrm::printReport(int mode)
{
    if (!m_result) {
        ShowMessageBox(QStringLiteral("没有数据，不能打印！"), MessageKind::Information);
        return false;
    }
    // Kept in the session and also passed into the print data.
    session().ReportInfoText = reportInfoFor(m_code, m_conditions, *m_result);
    const PrintData data = reportPrintData(*m_result, session().ReportInfoText);
    // The template depends on the report code and on the kind chosen in the conditions.
    const QString name = reportTemplateName(m_code, m_conditions.kind);
    if (mode == 2)
        ShowTemplateDesign(this, name, data);
    else
        ShowPrintPreview(this, name, data);
    return true;
}

void TQueryFrm::saveLayout()
{
    // A grid that never showed a result writes nothing.
    if (!m_result)
        return;
    saveReportGridWidths(session().gridIniPath(), m_code, grid->columnWidths());
}

} // namespace velmora
