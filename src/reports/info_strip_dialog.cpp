/*
 * Builds the read-only strip shown above the 存货明细表 result. It shows a header naming the current
 * function and three labelled blue values for the goods, its quantity and its value. showStrip
 * fills them in after a run. It takes no input and adds no conditions.
 */
#include "reports/info_strip_dialog.h"

#include "app/session.h"
#include "app/text_format.h"
#include "reports/report_runner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

TconEFrm::TconEFrm(QWidget *parent) : ReportConditionWidget(parent)
{
    setObjectName(QStringLiteral("TconEFrm"));
    resize(680, 114);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Panel1 = condition_ui::headerStrip(this);
    // The header names the function the window was created for.
    Panel1->setText(session().CurrentFunction.caption);
    outer->addWidget(Panel1);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    outer->addLayout(row);
    lb1 = condition_ui::blueValue(this);
    lb2 = condition_ui::blueValue(this);
    lb3 = condition_ui::blueValue(this);
    lb1->setObjectName(QStringLiteral("lb1"));
    lb2->setObjectName(QStringLiteral("lb2"));
    lb3->setObjectName(QStringLiteral("lb3"));
    // Adds a caption, then its value label with a minimum width of 120, then 16 pixels of space.
    auto place = [&](const char *caption, QLabel *value) {
        row->addWidget(new QLabel(QString::fromUtf8(caption), this));
        value->setMinimumWidth(120);
        row->addWidget(value);
        row->addSpacing(16);
    };
    place("品    名:", lb1);
    place("存货数量:", lb2);
    place("存货金额:", lb3);
    row->addStretch(1);
}

// Nothing to prepare or read: the strip has no inputs.
void TconEFrm::prepare(int) {}

void TconEFrm::readConditions(int, reports::ReportConditions &) {}

void TconEFrm::showStrip(const reports::StockDetailStrip &strip)
{
    lb1->setText(strip.goods);
    lb2->setText(formatNumber(strip.quantity));
    lb3->setText(formatNumber(strip.value));
}

} // namespace velmora
