/*
 * The window of the 经营业绩表 computes the statement for today's date once, on its first
 * non-spontaneous show, and fills a grid whose column 0 is a coloured strip and whose other
 * columns hold the statement's columns. FormShow stores each row's first column in m_captions.
 * isTotalRow reads those captions, and so do the delegate and the exporter. Export, print and
 * design all read the grid's text through stringGridExport, so they show what the grid shows.
 * Export refuses while no rows have been computed.
 */
#include "reports/deal_in_form.h"

#include "reports/print_catalogue.h"
#include "reports/print_preview_window.h"

#include "app/clock.h"
#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "data/db_error.h"
#include "reports/performance_statement.h"
#include "reports/report_condition_widget.h"
#include "reports/report_export_widget.h"

#include "reports/report_keys_widget.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora {

using namespace reports;

namespace {

// Maps the TDealInFrm form kind to a factory that builds this window under the given parent.
const FormRegistration registration(FormKind::TDealInFrm, [](QWidget *parent) -> QDialog * { return new TDealInFrm(parent); });

// The fixed column and the title row: red 234, green 233, blue 215.
const QColor FixedBackground(234, 233, 215);

// Total lines: a frame around each cell, left out while the cell is both selected and focused.
class TotalLineDelegate : public QStyledItemDelegate
{
public:
    TotalLineDelegate(TDealInFrm *form, QObject *parent) : QStyledItemDelegate(parent), m_form(form) {}

    // The default painting runs first, so the frame is drawn on top of the cell's background and
    // text.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // Column 0 is the coloured strip and never gets a frame, even on total rows.
        if (index.column() == 0 || !m_form->isTotalRow(index.row()))
            return;
        if ((option.state & QStyle::State_Selected) && (option.state & QStyle::State_HasFocus))
            return;
        // Saving and restoring the painter keeps the black pen from carrying over into the
        // painting of later cells.
        painter->save();
        painter->setPen(QColor(Qt::black));
        // The rectangle is inset one pixel at the top-left and two at the bottom-right, which
        // keeps the pen inside this cell's own rect.
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }

private:
    // Not owned: the delegate only asks the form which rows are totals; the delegate itself is
    // parented to the grid.
    TDealInFrm *m_form;
};

} // namespace

TDealInFrm::TDealInFrm(QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TDealInFrm"));
    setWindowTitle(QStringLiteral("经营业绩表"));
    resize(560, 560);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    topPanel = new QLabel(QStringLiteral("经 营 业 绩 表"), body());
    topPanel->setAlignment(Qt::AlignCenter);
    topPanel->setFont(condition_ui::songtiFont(topPanel->font(), 20, true));
    topPanel->setMinimumHeight(40);
    layout->addWidget(topPanel);

    toolBar = new QToolBar(body());
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBExport = toolBar->addAction(QStringLiteral("导出"), this, [this] {
        // The first argument tells the export command whether there is anything to export; it is
        // false until FormShow has read rows.
        runExportCommand(this, !m_captions.isEmpty(), stringGridExport(Grid, windowTitle(), QString()));
    });
    TBPrint = newPrintButton(this, toolBar, QStringLiteral("打印(&P)"), QStringLiteral("打印(&P)"), QStringLiteral("报表设计(&D)"),
                             [this](int mode) { printStatement(mode); });
    toolBar->addSeparator();
    TBQuit = toolBar->addAction(QStringLiteral(" 退出(&Q) "), this, &QDialog::close);
    TBExport->setObjectName(QStringLiteral("TBExport"));
    TBQuit->setObjectName(QStringLiteral("TBQuit"));
    giveReportKeys(nullptr, nullptr, TBExport, TBQuit);
    layout->addWidget(toolBar);

    // The grid starts with one row; FormShow later resizes it to the statement's row count.
    Grid = new QTableWidget(1, 4, body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QString(), QStringLiteral("条目"), QStringLiteral("本月经营业绩"), QStringLiteral("上月经营业绩")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->setColumnWidth(0, 12);
    Grid->setColumnWidth(1, 160);
    Grid->setColumnWidth(2, 150);
    Grid->setColumnWidth(3, 150);
    // The header gets the same colour as the fixed column, so the strip and the title row match.
    Grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; }").arg(FixedBackground.name()));
    Grid->setItemDelegate(new TotalLineDelegate(this, Grid));
    layout->addWidget(Grid, 1);
}

void TDealInFrm::showEvent(QShowEvent *event)
{
    TRootFrm::showEvent(event);
    // m_shown limits the computation to one run, and spontaneous shows (those coming from the
    // window system) never start it.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TDealInFrm::FormShow()
{
    ReportResult r;
    try {
        r = runPerformanceStatement(session().AdoConn, today());
    } catch (const DbError &e) {
        // On a database error the grid keeps its single empty row and m_captions stays empty, so
        // no row counts as a total and export is refused.
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    // Captions are collected before any items are created because isTotalRow, called inside the
    // loop below, depends on them.
    for (int row = 0; row < r.rowCount(); ++row)
        m_captions << r.text(row, 0);
    Grid->setRowCount(r.rowCount());
    QFont totalFont = Grid->font();
    totalFont.setBold(true);
    totalFont.setPointSize(11);
    for (int row = 0; row < r.rowCount(); ++row) {
        auto *fixed = new QTableWidgetItem;
        fixed->setBackground(FixedBackground);
        Grid->setItem(row, 0, fixed);
        const bool total = isTotalRow(row);
        for (int c = 0; c < r.columnCount(); ++c) {
            auto *item = new QTableWidgetItem(r.text(row, c));
            // Only the caption column (statement column 0) stays left-aligned; the figure columns
            // are right-aligned.
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (total) {
                item->setForeground(QColor(Qt::blue));
                item->setFont(totalFont);
            }
            // Every statement column is placed one grid column to the right, after the fixed
            // strip.
            Grid->setItem(row, c + 1, item);
        }
    }
}

bool TDealInFrm::isTotalRow(int row) const
{
    // Rows outside the captions, for example while painting before FormShow has run, are never
    // totals.
    return row >= 0 && row < m_captions.size() && isPerformanceTotalLine(m_captions.at(row));
}

void TDealInFrm::printStatement(int mode)
{
    // Code 3015 selects both the print layout of the grid data and the template name; mode 2 opens
    // the designer, and any other mode opens the preview.
    const reports::PrintData data = reports::gridPrintData(stringGridExport(Grid, windowTitle(), QString()), 3015, QString());
    const QString name = reports::reportTemplateName(3015);
    if (mode == 2)
        ShowTemplateDesign(this, name, data);
    else
        ShowPrintPreview(this, name, data);
}

bool TDealInFrm::exportTo(const QString &path)
{
    return !m_captions.isEmpty() && exportGridTo(path, stringGridExport(Grid, windowTitle(), QString()));
}

} // namespace velmora
