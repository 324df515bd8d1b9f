/*
 * The condition panel of 货品进销明细表 lays out a header strip, a period and five pick lists on a
 * two-row grid. The constructor builds the widgets and fills only the activity list, with its four
 * fixed entries. prepare sets the header caption, the default period and the goods, customer,
 * supplier and warehouse lists from the session. readConditions copies every box into the report's
 * conditions regardless of the code.
 */
#include "reports/full_condition_dialog.h"

#include "app/session.h"
#include "data/lookup_lists.h"
#include "documents/pick_list_widget.h"
#include "reports/report_conditions.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

TConFFrm::TConFFrm(QWidget *parent) : ReportConditionWidget(parent)
{
    setObjectName(QStringLiteral("TConFFrm"));
    resize(764, 144);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    Panel1 = condition_ui::headerStrip(this);
    outer->addWidget(Panel1);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(12, 0, 12, 2);
    grid->setVerticalSpacing(2);
    outer->addLayout(grid);

    dtfrom = condition_ui::datePicker(this);
    dtto = condition_ui::datePicker(this);
    cb1 = condition_ui::pickList(this);
    cb2 = condition_ui::pickList(this);
    cb3 = condition_ui::pickList(this);
    cb4 = condition_ui::pickList(this);
    cb5 = condition_ui::pickList(this);
    dtfrom->setObjectName(QStringLiteral("dtfrom"));
    dtto->setObjectName(QStringLiteral("dtto"));
    const QList<PickList *> boxes{cb1, cb2, cb3, cb4, cb5};
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setObjectName(QStringLiteral("cb%1").arg(i + 1));
    // These four activity entries are fixed and prepare never refills them, unlike the other four
    // lists.
    condition_ui::setItems(cb2, {QStringLiteral("进货"), QStringLiteral("进货退回"), QStringLiteral("销售"), QStringLiteral("销售退回")});

    // Each caption sits in an even grid column with its field in the next one: for example, column
    // 2 puts the label in grid column 4 and the field in grid column 5.
    auto place = [&](int row, int column, const char *caption, QWidget *field) {
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(field);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(field, row, column * 2 + 1);
    };
    place(0, 0, "开始日期:", dtfrom);
    place(0, 1, "结束日期:", dtto);
    place(0, 2, "货品名称:", cb1);
    place(0, 3, "活动类型:", cb2);
    place(1, 0, "客    户:", cb3);
    place(1, 1, "供 应 商:", cb4);
    place(1, 2, "货    位:", cb5);
    // Column 8 lies past the last used column (7), so any extra width goes there and the fields
    // stay packed to the left.
    grid->setColumnStretch(8, 1);
}

void TConFFrm::prepare(int)
{
    // The header shows the caption of the function the session is currently running.
    Panel1->setText(session().CurrentFunction.caption);
    const reports::ReportConditions d = reports::ReportConditions::defaults();
    dtfrom->setDate(d.from);
    dtto->setDate(d.to);
    LookupLists &lists = session().lists();
    condition_ui::setItems(cb1, &lists.goods);
    condition_ui::setItems(cb3, &lists.customers);
    condition_ui::setItems(cb4, &lists.suppliers);
    condition_ui::setItems(cb5, &lists.warehouses);
}

// All five boxes are read on every call through boxText, so the code argument does not change
// which conditions are filled.
void TConFFrm::readConditions(int, reports::ReportConditions &c)
{
    c.from = dtfrom->date();
    c.to = dtto->date();
    c.goods = condition_ui::boxText(cb1);
    c.activity = condition_ui::boxText(cb2);
    c.customer = condition_ui::boxText(cb3);
    c.supplier = condition_ui::boxText(cb4);
    c.warehouse = condition_ui::boxText(cb5);
}

} // namespace velmora
