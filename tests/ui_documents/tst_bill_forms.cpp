#include "ui_fixture.h"

#include "data/row_sinks.h"
#include "documents/in_out_form.h"
#include "documents/pick_list_widget.h"
#include "documents/row_sink_grid_widget.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

// A browser list of the code, registered as the browser does before it opens a form.
struct ListGrid
{
    explicit ListGrid(int code, int columns, bool append)
        : table(1, columns), sink(&table)
    {
        RowSink &entry = session().rowSinks().Register(code, &sink);
        entry.appendRow = append;
        table.setCurrentCell(0, 1);
    }
    ~ListGrid() { session().rowSinks().RemoveByCode(sinkCode()); }
    int sinkCode() const { return session().rowSinks().Items(0).code; }
    QStringList row(int r) const
    {
        QStringList values;
        for (int c = 1; c < table.columnCount(); ++c)
            values << cell(&table, r, c);
        return values;
    }

    QTableWidget table;
    RowSinkGridWidget sink;
};

// Enters one line from the goods cell on: goods, unit, quantity, price, (amount), warehouse, remark.
void enterLine(const QString &goods, const QString &unit, const QString &qty, const QString &price, const QString &warehouse)
{
    field(goods);
    field(unit);
    field(qty);
    field(price);
    enter();              // the amount is computed
    field(warehouse);
    enter();              // no remark
}

} // namespace

class TestBillForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void purchaseBillByKeyboardAlone()
    {
        UiSet set;
        set.select(2001, 1);
        ListGrid list(2001, 11, true);
        MessageBoxAnswerer answers;
        answers.queueButton(2);   // 新增成功，是否继续？ 否

        TInOutFrm form;
        QVERIFY(showAndActivate(&form));
        QCOMPARE(focused(), form.edtbillid);
        field(QStringLiteral("V001"));
        QCOMPARE(focused(), form.dtTradeDate);
        enter();
        QCOMPARE(focused(), form.cbDepa);
        field(QStringLiteral("联想供应商"));
        field(QStringLiteral("备货"));
        QCOMPARE(focused(), form.cbGoods);
        enterLine(QStringLiteral("笔记本"), QStringLiteral("台"), QStringLiteral("10"), QStringLiteral("5.5"), QStringLiteral("一号库"));
        // The next line starts in its goods cell; Ctrl+Tab leaves the grid for the footer.
        QCOMPARE(form.Grid->rowCount(), 2);
        QCOMPARE(focused(), form.cbGoods);
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(focused(), form.edtGive);
        field(QStringLiteral("20"));
        QCOMPARE(focused(), form.cbMaker);
        field(QStringLiteral("李四"));
        type(QStringLiteral("首批"));
        QCOMPARE(form.edtTotal->text(), QStringLiteral("55"));
        pressSave(answers);

        QCOMPARE(answers.texts(), QStringList{QStringLiteral("新增成功，是否继续？")});
        const QString id = form.EdtID->text();
        QVERIFY(id.startsWith(QStringLiteral("RU260315")));
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=2001 and billid='V001' and total=55 and give=20 and usages='备货'")), 1);
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("num=10 and unitprice=5.5 and price=55")), 1);
        QCOMPARE(set.number(QStringLiteral("select num from t_stock")), 10.0);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2001 and type='进货' and mustprice=55 and outprice=20")), 1);
        for (const auto &[billtype, name] : QList<QPair<int, QString>>{{1001, QStringLiteral("联想供应商")}, {1005, QStringLiteral("笔记本")},
                                                                      {1006, QStringLiteral("台")}, {1007, QStringLiteral("一号库")},
                                                                      {1008, QStringLiteral("李四")}})
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=%1 and name='%2'").arg(billtype).arg(name)), 1);
        // The line refers to the new records by id.
        QCOMPARE(set.text(QStringLiteral("select b.name from t_inoutd a join t_basedata b on a.storage=b.id")), QStringLiteral("一号库"));

        const QStringList expected{id, QStringLiteral("V001"), QStringLiteral("2026-03-15"), QStringLiteral("联想供应商"), QStringLiteral("55"),
                                   QStringLiteral("20"), QStringLiteral("李四"), QStringLiteral("备货"), QStringLiteral("首批"), SuperUserName()};
        QCOMPARE(list.row(0), expected);
        // Answered 否: the form now changes the document it saved.
        QCOMPARE(session().CurrentFunction.editMode, 2);
        QVERIFY(!session().rowSinks().Items(0).appendRow);
        form.close();
    }
};

VELMORA_TEST(TestBillForms)
#include "tst_bill_forms.moc"
