/*
 * Shows one of the monthly charts in a window. The constructor builds a title label above an empty
 * chart view and records the session's current function code. The first non-spontaneous show calls
 * runChart once for that code, then draws either bars or lines. The choice depends on the data's
 * lines flag. A database error is reported and leaves the window with an empty chart.
 */
#include "reports/chart_form.h"

#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "data/db_error.h"
#include "reports/report_condition_widget.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QValueAxis>

namespace velmora {

using namespace reports;

namespace {
// Here the factory returns a heap dialog, unlike the stack-based commands elsewhere.
const FormRegistration registration(FormKind::TChartFrm, [](QWidget *parent) -> QDialog * { return new TChartFrm(parent); });
} // namespace

TChartFrm::TChartFrm(QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TChartFrm"));
    // The code is captured now, so a later change of the session's current function does not
    // affect this window.
    m_code = session().CurrentFunction.code;
    resize(900, 600);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnTitle = new QLabel(body());
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setAlignment(Qt::AlignCenter);
    pnTitle->setMinimumHeight(36);
    pnTitle->setFont(condition_ui::songtiFont(pnTitle->font(), 16, true));
    pnTitle->setStyleSheet(QStringLiteral("color: green;"));
    layout->addWidget(pnTitle);

    auto *chart = new QChart;
    chart->setTitle(QString());
    chart->setBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
    grid = new QChartView(chart, body());
    grid->setObjectName(QStringLiteral("grid"));
    grid->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(grid, 1);
}

QChart *TChartFrm::chart() const
{
    return grid->chart();
}

void TChartFrm::showEvent(QShowEvent *event)
{
    TRootFrm::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; without
    // m_shown each show would query again and stack new series onto the chart.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TChartFrm::FormShow()
{
    try {
        m_data = runChart(session().AdoConn, m_code);
    } catch (const DbError &e) {
        // Returning here leaves the title blank and no series or axes on the chart.
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    pnTitle->setText(m_data.title);
    setWindowTitle(m_data.title);
    if (m_data.lines)
        drawLines();
    else
        drawBars();
}

void TChartFrm::drawBars()
{
    QChart *c = chart();
    auto *series = new QBarSeries;
    for (const ChartSeries &s : m_data.series) {
        auto *set = new QBarSet(s.title);
        set->setColor(QColor(s.color));
        // The border is the series colour darkened by 20 percent (darker(120)).
        set->setBorderColor(QColor(s.color).darker(120));
        set->setLabelColor(Qt::black);
        // Each series has a point for every month of the axis.
        for (const ChartPoint &p : s.points)
            *set << p.value;
        series->append(set);
    }
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    c->addSeries(series);
    auto *months = new QBarCategoryAxis;
    // Axes are attached after addSeries because Qt Charts requires a series to belong to the chart
    // before it is attached.
    months->append(m_data.months);
    c->addAxis(months, Qt::AlignBottom);
    series->attachAxis(months);
    auto *values = new QValueAxis;
    c->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    values->applyNiceNumbers();
}

void TChartFrm::drawLines()
{
    QChart *c = chart();
    auto *months = new QBarCategoryAxis;
    months->append(m_data.months);
    c->addAxis(months, Qt::AlignBottom);
    auto *values = new QValueAxis;
    c->addAxis(values, Qt::AlignLeft);
    double low = 0, high = 0;
    for (const ChartSeries &s : m_data.series) {
        auto *line = new QLineSeries;
        line->setName(s.title);
        line->setColor(QColor(s.color));
        line->setPointsVisible(true);
        line->setPointLabelsVisible(true);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        line->setPointLabelsClipping(false);
        // Every point sits at its month on the common axis.
        for (const ChartPoint &p : s.points) {
            // X is the month's position on the category axis; customerSales keeps only months used
            // by drawn series, so each label is found.
            line->append(m_data.months.indexOf(p.label), p.value);
            // Starting low and high at 0 keeps zero on the value axis.
            low = qMin(low, p.value);
            high = qMax(high, p.value);
        }
        c->addSeries(line);
        line->attachAxis(months);
        line->attachAxis(values);
    }
    // Points from 0 to 500 give a range of 0 to 550 before nice numbers are applied. With no
    // points, both ends are 0 and the range is 0 to 1. With all values negative, high stays 0, so
    // the range runs from the lowest value up to 0.
    values->setRange(low, high > low ? high * 1.1 : low + 1);
    values->applyNiceNumbers();
}

} // namespace velmora
