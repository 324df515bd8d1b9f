/*
 * Implements the ledger window shared by the four registered ledger forms, which differ only by
 * code. Construction builds a toolbar, a condition row of two dates and a partner pick list, and a
 * grid whose column 0 is a narrow spacer. The first programmatic show sets the title, the default
 * dates and the partner items. 查询 reads the inputs and calls runLedger. Only on success does it
 * store the conditions and refill the grid. Export, print and headLine then use the grid contents
 * and the stored conditions, so they describe the last successful query, not what is currently
 * typed in.
 */
#include "reports/ledger_form.h"

#include "reports/print_catalogue.h"
#include "reports/print_preview_window.h"

#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/string_grid_widget.h"
#include "data/db_error.h"
#include "data/lookup_lists.h"
#include "documents/pick_list_widget.h"
#include "reports/ledger.h"
#include "reports/report_catalogue.h"
#include "reports/report_condition_widget.h"
#include "reports/report_export_widget.h"

#include "reports/report_keys_widget.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora {

using namespace reports;

namespace {

// Each registration maps a form kind to a factory that builds the matching subclass under the
// given parent, at static initialisation.
const FormRegistration payDetail(FormKind::TPayBalanceFrm, [](QWidget *p) -> QDialog * { return new TPayBalanceFrm(p); });
const FormRegistration receiveDetail(FormKind::TRecBalanceFrm, [](QWidget *p) -> QDialog * { return new TRecBalanceFrm(p); });
const FormRegistration paySummary(FormKind::TPayBalanceAmountFrm, [](QWidget *p) -> QDialog * { return new TPayBalanceAmountFrm(p); });
const FormRegistration receiveSummary(FormKind::TRecBalanceAmountFrm, [](QWidget *p) -> QDialog * { return new TRecBalanceAmountFrm(p); });

bool isDetail(int code)
{
    // Must match the split in runLedger, which sends exactly these codes to the detail ledger.
    return code == 3022 || code == 3023;
}

QStringList gridTitles(int code)
{
    // These titles mirror ledgerColumns. fillGrid puts result column c in grid column c+1, so both
    // lists must have the same count and order.
    if (isDetail(code))
        return {QStringLiteral("交易日期"), QStringLiteral("类型"),  QStringLiteral("品名"), QStringLiteral("数量"),
                QStringLiteral("单价"),     QStringLiteral("应付"),  QStringLiteral("已付"), QStringLiteral("仍欠"),
                QStringLiteral("往来单位"), QStringLiteral("凭证号")};
    return {QStringLiteral("往来单位"),
            QStringLiteral("数量"),
            QStringLiteral("期初余额"),
            QStringLiteral("本期货款"),
            code == 3025 ? QStringLiteral("本期收款") : QStringLiteral("本期付款"),
            QStringLiteral("期末结余")};
}

} // namespace

TLedgerFrm::TLedgerFrm(int code, QWidget *parent) : TRootFrm(parent), m_code(code)
{
    static const char *const names[] = {"TPayBalanceFrm", "TRecBalanceFrm", "TPayBalanceAmountFrm", "TRecBalanceAmountFrm"};
    // qBound clamps code − 3022 into 0..3, so 3024 gives index 2, "TPayBalanceAmountFrm". A code
    // out of range takes the nearest end instead of reading outside the array.
    setObjectName(QString::fromLatin1(names[qBound(0, code - 3022, 3)]));
    resize(900, 560);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar = new QToolBar(body());
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The success flag that search returns is dropped here; a failure has already shown its
    // message.
    TBSearch = toolBar->addAction(QStringLiteral("查询"), this, [this] { search(); });
    TBReset = toolBar->addAction(QStringLiteral("重置"), this, &TLedgerFrm::reset);
    TBExport = toolBar->addAction(QStringLiteral("导出"), this,
                                  [this] { runExportCommand(this, m_filled, stringGridExport(Grid, windowTitle(), headLine())); });
    TBPrint = newPrintButton(this, toolBar, QStringLiteral("打印(&P)"), QStringLiteral("打印(&P)"), QStringLiteral("报表设计(&D)"),
                             [this](int mode) { printLedger(mode); });
    toolBar->addSeparator();
    TBQuit = toolBar->addAction(QStringLiteral(" 退出(&Q) "), this, &QDialog::close);
    TBSearch->setObjectName(QStringLiteral("TBSearch"));
    TBReset->setObjectName(QStringLiteral("TBReset"));
    TBExport->setObjectName(QStringLiteral("TBExport"));
    TBQuit->setObjectName(QStringLiteral("TBQuit"));
    giveReportKeys(TBSearch, TBReset, TBExport, TBQuit);
    layout->addWidget(toolBar);

    Panel1 = new QWidget(body());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(12, 6, 12, 6);
    dtfrom = condition_ui::datePicker(Panel1);
    dtto = condition_ui::datePicker(Panel1);
    dtfrom->setObjectName(QStringLiteral("dtfrom"));
    dtto->setObjectName(QStringLiteral("dtto"));
    const bool receivable = isReceivableLedger(code);
    partnerLabel = new QLabel(receivable ? QStringLiteral("客    户:") : QStringLiteral("供 应 商:"), Panel1);
    cbCust = condition_ui::pickList(Panel1);
    cbCust->setObjectName(QStringLiteral("cbCust"));
    cbCust->setMinimumWidth(200);
    row->addWidget(new QLabel(QStringLiteral("开始日期:"), Panel1));
    row->addWidget(dtfrom);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("结束日期:"), Panel1));
    row->addWidget(dtto);
    row->addSpacing(12);
    row->addWidget(partnerLabel);
    row->addWidget(cbCust);
    row->addStretch(1);
    partnerLabel->setBuddy(cbCust);
    layout->addWidget(Panel1);

    // Column 0 is the grid's narrow fixed column; the titles are the header row.
    const QStringList titles = gridTitles(code);
    // One extra column holds the fixed column 0, and one starting row keeps the grid from being
    // empty before the first query.
    Grid = new QTableWidget(1, int(titles.size()) + 1, body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels(QStringList{QString()} + titles);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->setColumnWidth(0, 12);
    for (int c = 1; c < Grid->columnCount(); ++c)
        Grid->setColumnWidth(c, c == 1 || titles[c - 1] == QStringLiteral("往来单位") ? 110 : 80);
    layout->addWidget(Grid, 1);
}

void TLedgerFrm::showEvent(QShowEvent *event)
{
    TRootFrm::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimised window, and
    // m_shown blocks repeats. Defaults and lists are therefore set once, and later shows keep the
    // dates the user typed.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TLedgerFrm::FormShow()
{
    setWindowTitle(reportTitle(m_code));
    const ReportConditions d = ReportConditions::defaults();
    dtfrom->setDate(d.from);
    dtto->setDate(d.to);
    LookupLists &lists = session().lists();
    // Customers feed the receivable ledgers and suppliers the payable ones, chosen by code as in
    // the constructor's label.
    condition_ui::setItems(cbCust, isReceivableLedger(m_code) ? &lists.customers : &lists.suppliers);
}

bool TLedgerFrm::search()
{
    ReportConditions c;
    c.from = dtfrom->date();
    c.to = dtto->date();
    c.partner = condition_ui::boxText(cbCust);
    ReportResult result;
    try {
        // Both error kinds return before m_conditions or the grid change, so a failed query leaves
        // the previous ledger and its head line in place.
        result = runLedger(session().AdoConn, m_code, c);
    } catch (const UserError &e) {
        // A detail ledger without a partner: the message, and nothing else changes.
        ShowMessageBox(e.message(), MessageKind::Plain);
        return false;
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return false;
    }
    // Stored only after success, so headLine, export and print keep describing what the grid
    // shows.
    m_conditions = c;
    fillGrid(result);
    return true;
}

void TLedgerFrm::fillGrid(const ReportResult &r)
{
    ClearGrid(Grid);
    m_filled = true;
    // An empty result still leaves one blank row. Figure columns are right-aligned, and grid
    // column 0 never gets an item.
    Grid->setRowCount(qMax(1, r.rowCount()));
    for (int row = 0; row < r.rowCount(); ++row) {
        for (int c = 0; c < r.columnCount(); ++c) {
            auto *item = new QTableWidgetItem(r.text(row, c));
            if (r.column(c).isFigure())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(row, c + 1, item);
        }
    }
}

void TLedgerFrm::reset()
{
    ClearInputs(Panel1);
}

QString TLedgerFrm::headLine() const
{
    return ledgerHead(m_code, m_conditions);
}

void TLedgerFrm::printLedger(int mode)
{
    // The print data is the grid's current export plus the head line from the last successful
    // conditions, so printing before any query prints the empty grid.
    const reports::PrintData data = reports::gridPrintData(stringGridExport(Grid, windowTitle(), headLine()), m_code, headLine());
    const QString name = reports::reportTemplateName(m_code);
    if (mode == 2)
        ShowTemplateDesign(this, name, data);
    else
        ShowPrintPreview(this, name, data);
}

bool TLedgerFrm::exportTo(const QString &path)
{
    // Returns false without writing when no query has filled the grid yet.
    return m_filled && exportGridTo(path, stringGridExport(Grid, windowTitle(), headLine()));
}

} // namespace velmora
