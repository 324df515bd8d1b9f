/*
 * Drives the system-parameter form against an account set that holds one seeded purchase line. It
 * checks that the costing combo starts at 最近进价 and offers two methods. Choosing 移动加权平均 asks a
 * yes/no question first, and the stored method changes only after a yes.
 */
#include "ui_fixture.h"

#include "data/costing.h"
#include "maintenance/settings_form.h"

#include <QComboBox>
#include <QPushButton>

using namespace velmora;
using namespace velmora::test;

// 系统参数设置 shows the account set's 成本计算方法 and switches it after the user's consent.
class TestCostingSetting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchingAsksThenRecosts()
    {
        UiSet set;
        Document b = newDocument(2001, QStringLiteral("华丰公司"),
                                 {goodsLine(QStringLiteral("茶杯"), QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("甲仓"))});
        // seed returns the stored document's number, so an empty result means nothing was seeded;
        // the recost report later counts this single line as "1 行".
        QVERIFY(!set.seed(b).isEmpty());
        MessageBoxAnswerer answers;
        {
            TSysParamFrm form;
            QCOMPARE(form.cbCosting->currentText(), QStringLiteral("最近进价"));
            QCOMPARE(form.cbCosting->count(), 2);
            form.cbCosting->setCurrentIndex(form.cbCosting->findText(QStringLiteral("移动加权平均")));
            // The first answer is no: the stored method must stay LastPrice and exactly one
            // question must have been asked.
            answers.queueYesNo(false);
            form.btnOk->click();
            QCOMPARE(costingMethod(set.db()), CostingMethod::LastPrice);
            QCOMPARE(answers.texts(),
                     QStringList{QStringLiteral("改为“移动加权平均”将先备份账套，再按该方法重新计算所有单据的成本，是否继续？")});

            answers.clear();
            answers.queueYesNo(true);
            form.btnOk->click();
            QCOMPARE(costingMethod(set.db()), CostingMethod::MovingAverage);
            // Two calls: the confirming question, then the report of how many document lines were
            // recosted.
            QCOMPARE(answers.calls().size(), 2);
            QVERIFY2(answers.lastText().startsWith(QStringLiteral("成本计算方法已改为“移动加权平均”，1 行单据明细的成本已重新计算。")),
                     qPrintable(answers.lastText()));
        }
        // A new form built after the first is destroyed reads the method back from the account
        // set, so the change must have been stored.
        TSysParamFrm again;
        QCOMPARE(again.cbCosting->currentText(), QStringLiteral("移动加权平均"));
    }
};

VELMORA_TEST(TestCostingSetting)
#include "tst_costing_setting.moc"
