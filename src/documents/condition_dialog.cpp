/*
 * Builds the period-and-names filter panel and turns its inputs into condition text for the
 * current function. The constructor creates only the widgets. The first showEvent calls prepare(),
 * which reads CurrentFunction's code and caption from the session, asks conditionLayout and
 * defaultConditionInput what to label, fill and show, and binds the pick lists. BuildCondition
 * later hands the dates and both names to velmora::BuildCondition for the code stored at prepare
 * time. The owner writes the totals into edt1 and edt2.
 */
#include "documents/condition_dialog.h"

#include "app/session.h"
#include "data/lookup_lists.h"
#include "documents/pick_list_widget.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {

TConDFrm::TConDFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TConDFrm"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 0, 4, 2);
    outer->setSpacing(2);
    Panel1 = new QLabel(this);
    Panel1->setMinimumHeight(31);
    Panel1->setStyleSheet(QStringLiteral("color: green; font-weight: bold; font-size: 19px;"));
    outer->addWidget(Panel1);

    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    dtfrom = new QDateEdit(this);
    dtfrom->setObjectName(QStringLiteral("dtfrom"));
    dtto = new QDateEdit(this);
    dtto->setObjectName(QStringLiteral("dtto"));
    for (QDateEdit *d : {dtfrom, dtto}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    Label1 = label(QStringLiteral("名    称:"));
    cb1 = new PickList(this);
    cb1->setObjectName(QStringLiteral("cb1"));
    Label4 = label(QStringLiteral("名    称:"));
    cb2 = new PickList(this);
    cb2->setObjectName(QStringLiteral("cb2"));
    // Filters: a typed name is used as it stands and never becomes master data.
    cb1->setAcceptsNewNames(false);
    cb2->setAcceptsNewNames(false);
    lbTotal = label(QStringLiteral("金额合计:"));
    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    lbSettled = label(QStringLiteral("本次支付:"));
    edt2 = new QLineEdit(this);
    edt2->setObjectName(QStringLiteral("edt2"));
    for (QLineEdit *e : {edt1, edt2}) {
        // These boxes only display totals the owner writes, so they take no typing and Tab skips
        // them.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    grid->addWidget(label(QStringLiteral("开始日期:")), 0, 0);
    grid->addWidget(dtfrom, 0, 1);
    grid->addWidget(label(QStringLiteral("结束日期:")), 0, 2);
    grid->addWidget(dtto, 0, 3);
    grid->addWidget(Label1, 0, 4);
    grid->addWidget(cb1, 0, 5);
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(cb2, 1, 1, 1, 3);
    grid->addWidget(lbTotal, 1, 4);
    grid->addWidget(edt1, 1, 5);
    grid->addWidget(lbSettled, 1, 6);
    grid->addWidget(edt2, 1, 7);
    // Column 5, which holds cb1 and edt1, takes all the extra width.
    grid->setColumnStretch(5, 1);

    // Both the pick list's own text signal and the combo box's edit signal lead to
    // followQueryKind, so the second box follows cb1 however its text changes.
    connect(cb1, &PickList::userTextChanged, this, &TConDFrm::followQueryKind);
    connect(cb1, &QComboBox::editTextChanged, this, &TConDFrm::followQueryKind);
}

void TConDFrm::showEvent(QShowEvent *event)
{
    // The panel is prepared once, on the first show, so CurrentFunction is read when the panel
    // first appears rather than when it is built; later shows keep the user's inputs.
    if (!m_prepared)
        prepare();
    QWidget::showEvent(event);
}

void TConDFrm::fillPickList(PickList *box, ConditionSource source)
{
    // Six sources bind the box to the session's shared lookup lists; any other source gets a plain
    // item list from conditionItems.
    LookupLists &lists = session().lists();
    switch (source) {
    case ConditionSource::Suppliers: box->bindList(&lists.suppliers); break;
    case ConditionSource::Customers: box->bindList(&lists.customers); break;
    case ConditionSource::IncomeTypes: box->bindList(&lists.incomeTypes); break;
    case ConditionSource::ExpenseTypes: box->bindList(&lists.expenseTypes); break;
    case ConditionSource::Warehouses: box->bindList(&lists.warehouses); break;
    case ConditionSource::Goods: box->bindList(&lists.goods); break;
    default: box->setPlainItems(conditionItems(session(), source)); break;
    }
}

void TConDFrm::prepare()
{
    m_prepared = true;
    Session &s = session();
    // The code is stored here, so BuildCondition keeps using the function that was current at the
    // first show even if CurrentFunction changes later.
    m_code = s.CurrentFunction.code;
    Panel1->setText(s.CurrentFunction.caption);
    const ConditionInput in = defaultConditionInput(m_code);
    dtfrom->setDate(in.from);
    dtto->setDate(in.to);
    m_layout = conditionLayout(m_code);
    Label1->setText(m_layout.label1);
    Label4->setText(m_layout.label2);
    fillPickList(cb1, m_layout.source1);
    fillPickList(cb2, m_layout.source2);
    cb1->setText(in.text1);
    cb2->setText(in.text2);
    // Visibility follows the layout flags. followQueryKind runs last because, for layouts where
    // the second box depends on the first, it overrides the cb2 visibility just set here.
    Label1->setVisible(m_layout.show1);
    cb1->setVisible(m_layout.show1);
    Label4->setVisible(m_layout.show2);
    cb2->setVisible(m_layout.show2);
    lbTotal->setVisible(m_layout.showAmountTotal);
    edt1->setVisible(m_layout.showAmountTotal);
    lbSettled->setText(m_layout.settledLabel);
    lbSettled->setVisible(m_layout.showSettledTotal);
    edt2->setVisible(m_layout.showSettledTotal);
    followQueryKind();
}

void TConDFrm::followQueryKind()
{
    // Only layouts with secondFollowsCategoryKind tie cb2 to cb1; for the others, the visibility
    // set by prepare stands.
    if (!m_layout.secondFollowsCategoryKind)
        return;
    // The match is exact on 按类别; any other text, empty included, hides the second label and box.
    const bool byCategory = cb1->text() == QStringLiteral("按类别");
    Label4->setVisible(byCategory);
    cb2->setVisible(byCategory);
}

QString TConDFrm::BuildCondition()
{
    ConditionInput in;
    in.from = dtfrom->date();
    in.to = dtto->date();
    in.text1 = cb1->text();
    in.text2 = cb2->text();
    // This uses m_code from prepare, so a call made before the panel was first shown builds with
    // code 0.
    const QString condition = velmora::BuildCondition(session(), m_code, in);
    // Report 3009 keeps only names of list entries, as the list spells them.
    if (cb1->text() != in.text1)
        cb1->setText(in.text1);
    if (cb2->text() != in.text2)
        cb2->setText(in.text2);
    return condition;
}

void TConDFrm::resetInputs()
{
    cb1->setText(QString());
    cb2->setText(QString());
}

} // namespace velmora
