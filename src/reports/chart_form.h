#pragma once

#include "app/root_window.h"
#include "reports/charts.h"

class QLabel;
class QChart;
class QChartView;

namespace velmora {

// The four monthly charts (4001–4004), drawn once when the window is shown: bars per month, or one
// line per customer on a common month axis, every point marked with its value.
class TChartFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TChartFrm(QWidget *parent = nullptr);

    int code() const { return m_code; }
    QChart *chart() const;
    const reports::ChartData &data() const { return m_data; }

    QLabel *pnTitle = nullptr;
    QChartView *grid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void drawBars();
    void drawLines();

    int m_code = 0;
    bool m_shown = false;
    reports::ChartData m_data;
};

} // namespace velmora
