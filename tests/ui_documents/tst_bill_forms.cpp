/*
 * Drives the document entry forms through the keyboard and mouse as a user would. It then checks
 * the widgets, the session's lookup lists and the rows written to the account set. Each test
 * selects a function code on a UiSet. It may register a ListGrid as the browser list that receives
 * saved documents, queues answers on a MessageBoxAnswerer before any message box can appear, and
 * shows the form before typing. field types a value and presses Enter, and Enter moves the focus
 * on, so the values in each test follow the form's focus order.
 */
#include "ui_fixture.h"

#include "data/row_sinks.h"
#include "documents/first_goods_form.h"
#include "documents/in_out_form.h"
#include "documents/move_form.h"
#include "documents/pick_list_widget.h"
#include "documents/row_sink_grid_widget.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

// A browser list of the code, registered as the browser does before it opens a form.
struct ListGrid
{
    // Registers the grid's sink under the code and sets whether saved documents are appended as
    // new rows; the current cell starts in column 1, the first column that row() reads.
    explicit ListGrid(int code, int columns, bool append) : table(1, columns), sink(&table)
    {
        RowSink &entry = session().rowSinks().Register(code, &sink);
        entry.appendRow = append;
        table.setCurrentCell(0, 1);
    }
    // Removes the entry by the code found on the first registered sink.
    ~ListGrid() { session().rowSinks().RemoveByCode(sinkCode()); }
    int sinkCode() const { return session().rowSinks().Items(0).code; }
    QStringList row(int r) const
    {
        QStringList values;
        // Column 0 is skipped, so only columns 1 onward are compared with the expected values.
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
    enter(); // the amount is computed
    field(warehouse);
    enter(); // no remark
}

// Each value is typed and followed by Enter; an empty value is Enter alone.
void enterAll(const QStringList &values)
{
    for (const QString &v : values)
        field(v);
}

TMultiFrm *newLinesForm(int code)
{
    // 2012 and 8002 have forms of their own, and every other code uses the in-out form.
    switch (code) {
    case 2012: return new TMoveFrm;
    case 8002: return new TFirstGoodsFrm;
    default: return new TInOutFrm;
    }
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
        answers.queueButton(2); // 新增成功，是否继续？ 否

        TInOutFrm form;
        QVERIFY(showAndActivate(&form));
        // The form opens with the focus on the bill id, and each Enter moves on in the order
        // checked below.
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
        // The total is the one line's 10 × 5.5 = 55; the 20 typed in the footer is kept apart from
        // it as give.
        QCOMPARE(form.edtTotal->text(), QStringLiteral("55"));
        pressSave(answers);

        QCOMPARE(answers.texts(), QStringList{QStringLiteral("新增成功，是否继续？")});
        const QString id = form.EdtID->text();
        // The saved number is filled into the id field and starts with the prefix checked here.
        QVERIFY(id.startsWith(QStringLiteral("RU260315")));
        QCOMPARE(set.count(QStringLiteral("t_inout"),
                           QStringLiteral("billtype=2001 and billid='V001' and total=55 and give=20 and usages='备货'")),
                 1);
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("num=10 and unitprice=5.5 and price=55")), 1);
        QCOMPARE(set.number(QStringLiteral("select num from t_stock")), 10.0);
        // The balance row takes the total as mustprice and the give amount as outprice.
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2001 and type='进货' and mustprice=55 and outprice=20")),
                 1);
        // Each name typed on the form that was not known before becomes exactly one t_basedata row
        // under its billtype.
        for (const auto &[billtype, name] : QList<QPair<int, QString>>{{1001, QStringLiteral("联想供应商")},
                                                                       {1005, QStringLiteral("笔记本")},
                                                                       {1006, QStringLiteral("台")},
                                                                       {1007, QStringLiteral("一号库")},
                                                                       {1008, QStringLiteral("李四")}})
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=%1 and name='%2'").arg(billtype).arg(name)), 1);
        // The line refers to the new records by id.
        QCOMPARE(set.text(QStringLiteral("select b.name from t_inoutd a join t_basedata b on a.storage=b.id")), QStringLiteral("一号库"));

        // The browser row from column 1 on, in the order the list shows it, ending with the super
        // user's name.
        const QStringList expected{id,
                                   QStringLiteral("V001"),
                                   QStringLiteral("2026-03-15"),
                                   QStringLiteral("联想供应商"),
                                   QStringLiteral("55"),
                                   QStringLiteral("20"),
                                   QStringLiteral("李四"),
                                   QStringLiteral("备货"),
                                   QStringLiteral("首批"),
                                   SuperUserName()};
        QCOMPARE(list.row(0), expected);
        // Answered 否: the form now changes the document it saved.
        QCOMPARE(session().CurrentFunction.editMode, 2);
        QVERIFY(!session().rowSinks().Items(0).appendRow);
        form.close();
    }

    // Before grid.ini holds widths for the form, every column title shows whole and the goods column
    // is wide; widths the user kept are used as they are.
    void lineGridWidthsFitTitlesUntilKept()
    {
        UiSet set;
        set.select(2002, 1);
        ListGrid list(2002, 11, true);
        {
            TInOutFrm form;
            QVERIFY(showAndActivate(&form));
            QHeaderView *header = form.Grid->horizontalHeader();
            QVERIFY(form.Grid->columnWidth(1) >= 200);
            // The last column and any hidden column are not checked.
            for (int c = 1; c < form.Grid->columnCount() - 1; ++c) {
                if (form.Grid->isColumnHidden(c))
                    continue;
                const QString title = form.Grid->horizontalHeaderItem(c)->text();
                QVERIFY2(form.Grid->columnWidth(c) >= header->fontMetrics().horizontalAdvance(title), qPrintable(title));
            }
            form.Grid->setColumnWidth(2, 77);
            form.close();
        }
        TInOutFrm again;
        QVERIFY(showAndActivate(&again));
        // The width of 77 was kept by the user, so it is used as it is and not widened to fit its
        // title.
        QCOMPARE(again.Grid->columnWidth(2), 77);
        again.close();
    }

    // A supplier typed wrong, left (so the list takes it as a new name) and then corrected: the save
    // writes only the corrected name; the form still offers the typo until it closes.
    void typoReplacedBeforeSavingLeavesNoMasterData()
    {
        UiSet set;
        set.select(2001, 1);
        ListGrid list(2001, 11, true);
        MessageBoxAnswerer answers;
        answers.queueButton(2); // 新增成功，是否继续？ 否
        LookupList &suppliers = session().lists().suppliers;

        TInOutFrm form;
        QVERIFY(showAndActivate(&form));
        form.cbDepa->setFocus();
        // The typo is accepted and left, so the supplier list now holds it as a new name.
        field(QStringLiteral("华丰工司"));
        QVERIFY(suppliers.IndexOfName(QStringLiteral("华丰工司")) >= 0);
        form.cbDepa->setFocus();
        // The text is cleared and the correct name typed, which replaces the supplier on the form
        // without taking the typo out of the list.
        form.cbDepa->setText(QString());
        field(QStringLiteral("华丰公司"));
        field(QString()); // no purpose
        QCOMPARE(focused(), form.cbGoods);
        enterLine(QStringLiteral("茶杯"), QStringLiteral("个"), QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("甲仓"));
        form.cbMaker->setFocus();
        // The handler is cleared and typed again, so the operator the form offered is not saved as
        // a handler.
        form.cbMaker->setText(QString());
        type(QStringLiteral("李四"));
        pressSave(answers);

        QCOMPARE(answers.texts(), QStringList{QStringLiteral("新增成功，是否继续？")});
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1001 and name='华丰公司'")), 1);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("name='华丰工司'")), 0);
        // The operator offered as handler was replaced by 李四: no handler row for the operator either.
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1008")), 1);
        QVERIFY(suppliers.IndexOfName(QStringLiteral("华丰工司")) >= 0);
        // The typo stays in the list, marked unsaved, until the form closes and removes it.
        QVERIFY(!suppliers.Items(suppliers.IndexOfName(QStringLiteral("华丰工司"))).saved);
        form.close();
        QCOMPARE(suppliers.IndexOfName(QStringLiteral("华丰工司")), -1);
        QVERIFY(suppliers.IndexOfName(QStringLiteral("华丰公司")) >= 0);
    }

    void unparsableCellIsMarkedWithoutAMessage()
    {
        UiSet set;
        set.select(2001, 1);
        MessageBoxAnswerer answers;
        TInOutFrm form;
        QVERIFY(showAndActivate(&form));
        // Empty id, Enter on the date, supplier, empty purpose, goods and unit: the focus ends in
        // the quantity cell.
        enterAll({QString(), QString(), QStringLiteral("甲公司"), QString(), QStringLiteral("笔记本"), QStringLiteral("个")});
        // A lone minus sign does not parse, so the cell is marked and no message box appears.
        type(QStringLiteral("-"));
        QCOMPARE(form.markedCells(), (QList<QPair<int, int>>{{0, 3}}));
        QVERIFY(answers.calls().isEmpty());
        type(QStringLiteral("2x")); // the letter is dropped, and the status bar says so
        QCOMPARE(form.statusPanel(3)->text(), QStringLiteral("【数量】只能输入数字、小数点和负号，“x”未输入"));
        // Enter leaves the quantity at -2, and 3 goes in as the price, so the amount is -2 × 3 =
        // -6.00 and the mark is gone.
        enter();
        field(QStringLiteral("3"));
        QCOMPARE(cell(form.Grid, 0, 3), QStringLiteral("-2"));
        QCOMPARE(cell(form.Grid, 0, 5), QStringLiteral("-6.00"));
        QVERIFY(form.markedCells().isEmpty());

        // A number that still does not parse at saving fails the save and names its cell.
        form.Grid->setFocus();
        form.Grid->setCurrentCell(0, 3);
        field(QStringLiteral("1.2.3"));
        QCOMPARE(form.markedCells(), (QList<QPair<int, int>>{{0, 3}}));
        // The save names the 1-based row and the column title of the bad cell. Nothing is written:
        // no document, no new names and no number taken from t_seqn.
        pressSave(answers);
        QCOMPARE(answers.lastText(), QStringLiteral("保存失败！\n第1行【数量】的“1.2.3”不是有效的数字"));
        QCOMPARE(set.count(QStringLiteral("t_inout")), 0);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype in (1001,1005,1006,1008)")), 0);
        QCOMPARE(set.count(QStringLiteral("t_seqn")), 0);
        form.close();
    }

    void continuingEmptiesTheFormForTheNextDocument_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QString>("prefix");
        // Each header list holds the values up to the goods cell, and each line list holds the
        // line's cells; an empty value is Enter alone. Only the purchase bill's numbers have their
        // prefix checked.
        QTest::newRow("purchase bill")
            << 2001 << QStringList{QString(), QString(), QStringLiteral("甲公司"), QString()}
            << QStringList{QStringLiteral("笔记本"), QStringLiteral("个"), QStringLiteral("2"), QStringLiteral("3"), QString(),
                           QStringLiteral("一号库")}
            << QStringLiteral("RU");
        QTest::newRow("transfer") << 2012 << QStringList{QString(), QString()}
                                  << QStringList{QStringLiteral("笔记本"), QStringLiteral("个"), QStringLiteral("A库"),
                                                 QStringLiteral("B库"), QStringLiteral("3")}
                                  << QString();
        QTest::newRow("opening stock")
            << 8002 << QStringList{QString(), QString()}
            << QStringList{QStringLiteral("笔记本"), QStringLiteral("个"), QStringLiteral("3"), QStringLiteral("2"), QString(),
                           QStringLiteral("一号库")}
            << QString();
    }
    void continuingEmptiesTheFormForTheNextDocument()
    {
        QFETCH(int, code);
        QFETCH(QStringList, header);
        QFETCH(QStringList, line);
        QFETCH(QString, prefix);
        UiSet set;
        set.select(code, 1);
        ListGrid list(code, 11, true);
        MessageBoxAnswerer answers;
        std::unique_ptr<TMultiFrm> form(newLinesForm(code));
        QVERIFY(showAndActivate(form.get()));
        QStringList numbers;
        // Two documents are entered one after the other. The first round sets the date, and the
        // second checks that the date was kept.
        for (int i = 0; i < 2; ++i) {
            enterAll(header);
            enterAll(line);
            if (i == 1) {
                // The handler and the date stay for the next document.
                QCOMPARE(form->cbMaker->text(), SuperUserName());
                QCOMPARE(form->dtTradeDate->date(), QDate(2026, 3, 10));
            } else {
                form->dtTradeDate->setDate(QDate(2026, 3, 10));
            }
            // 是 continues with an emptied form for the next document.
            answers.queueButton(1); // 是
            pressSave(answers);
            QCOMPARE(answers.lastText(), QStringLiteral("新增成功，是否继续？"));
            // The list appends one row for each saved document, with its number in column 1.
            numbers << cell(&list.table, i, 1);
            // Empty again, still new, starting at the first field; the grid is emptied too.
            QCOMPARE(form->EdtID->text(), QString());
            QCOMPARE(form->edtTotal->text(), QStringLiteral("0"));
            QCOMPARE(form->Grid->rowCount(), 1);
            QCOMPARE(cell(form->Grid, 0, 1), QString());
            QCOMPARE(session().CurrentFunction.editMode, 1);
        }
        QCOMPARE(list.table.rowCount(), 2);
        // Numbers go up by one, so the second document's number ends in 00002.
        QVERIFY(numbers[0].endsWith(QStringLiteral("00001")));
        QVERIFY(numbers[1].endsWith(QStringLiteral("00002")));
        if (!prefix.isEmpty())
            QVERIFY(numbers[1].startsWith(prefix));
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=%1").arg(code)), 2);
        form->close();
    }

    // Alt+Right and Alt+Left step one column and stop at column 1. Enter moves forward and can
    // skip a column, as it skips the transfer's column 5.
    void overlayKeysMoveBetweenColumns_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("bill goods, Alt+Right") << 2001 << 1 << int(Qt::Key_Right) << 2;
        QTest::newRow("bill goods, Alt+Left stays") << 2001 << 1 << int(Qt::Key_Left) << 1;
        QTest::newRow("bill unit, Alt+Left") << 2001 << 2 << int(Qt::Key_Left) << 1;
        QTest::newRow("bill warehouse, Alt+Left") << 2001 << 6 << int(Qt::Key_Left) << 5;
        QTest::newRow("bill warehouse, Enter") << 2001 << 6 << int(Qt::Key_Return) << 7;
        QTest::newRow("transfer source, Alt+Right") << 2012 << 3 << int(Qt::Key_Right) << 4;
        QTest::newRow("transfer destination, Enter passes the price") << 2012 << 4 << int(Qt::Key_Return) << 6;
        QTest::newRow("transfer destination, Alt+Left") << 2012 << 4 << int(Qt::Key_Left) << 3;
    }
    void overlayKeysMoveBetweenColumns()
    {
        QFETCH(int, code);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        UiSet set;
        MessageBoxAnswerer answers; // a typed form asks before it closes
        set.select(code, 1);
        std::unique_ptr<TMultiFrm> form(newLinesForm(code));
        QVERIFY(showAndActivate(form.get()));
        form->Grid->setFocus();
        form->Grid->setCurrentCell(0, start);
        // Moving into a pick-list column puts an overlay over the cell and gives it the focus.
        QVERIFY(form->activeOverlay());
        QCOMPARE(focused(), form->activeOverlay());
        // Enter is pressed alone, and the arrow keys with Alt.
        press(Qt::Key(key), key == Qt::Key_Return ? Qt::NoModifier : Qt::AltModifier);
        QCOMPARE(form->Grid->currentColumn(), expected);
        // A pick-list column shows its pick list over the cell and gives it the focus; other columns not.
        QCOMPARE(form->activeOverlay() != nullptr, form->isPickColumn(expected));
        if (form->activeOverlay())
            QCOMPARE(focused(), form->activeOverlay());
        form->close();
    }

    void rowCommandsOfTheGrid()
    {
        UiSet set;
        MessageBoxAnswerer answers; // a typed form asks before it closes
        set.select(2001, 1);
        TInOutFrm form;
        QVERIFY(showAndActivate(&form));
        // Three lines with quantities 1, 2 and 4, each at price 1, make a total of 7.
        enterAll({QString(), QString(), QStringLiteral("甲公司"), QString()});
        for (const QString &qty : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")})
            enterAll({QStringLiteral("货") + qty, QStringLiteral("个"), qty, QStringLiteral("1"), QString(), QStringLiteral("一号库"),
                      QString()});
        QCOMPARE(form.edtTotal->text(), QStringLiteral("7"));
        form.Grid->setFocus();
        form.Grid->setCurrentCell(1, 3);
        // Deleting row 1 removes the line with quantity 2, so 货4 moves up and the total falls to 7
        // - 2 = 5.
        press(Qt::Key_Delete, Qt::ControlModifier); // 删除一行
        QCOMPARE(cell(form.Grid, 1, 1), QStringLiteral("货4"));
        QCOMPARE(form.edtTotal->text(), QStringLiteral("5"));
        // Insert puts an empty row at the current row and keeps that row current.
        press(Qt::Key_Insert, Qt::ControlModifier); // 插入一行
        QCOMPARE(cell(form.Grid, 1, 1), QString());
        QCOMPARE(cell(form.Grid, 2, 1), QStringLiteral("货4"));
        QCOMPARE(form.Grid->currentRow(), 1);
        const int rows = form.Grid->rowCount();
        // Ctrl+Enter appends a row after the last one and moves to it.
        press(Qt::Key_Return, Qt::ControlModifier); // 添加一行
        QCOMPARE(form.Grid->rowCount(), rows + 1);
        QCOMPARE(form.Grid->currentRow(), rows);
        // Clicking a title reads the stored lines again: a document never saved has none.
        QTest::mouseClick(form.Grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(form.Grid->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
        // The click lands 5 pixels inside the title of column 3, and the reload leaves a single
        // empty row.
        QCOMPARE(form.Grid->rowCount(), 1);
        QCOMPARE(form.edtTotal->text(), QStringLiteral("0"));
        form.close();
    }

    void pickListsMatchPinyin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        // Matching uses initials or full pinyin, and a character with two readings matches by
        // either, so zc and changcheng both find 长城.
        QTest::newRow("initials") << QStringLiteral("bjb") << QStringList{QStringLiteral("笔记本")};
        QTest::newRow("full pinyin") << QStringLiteral("bijiben") << QStringList{QStringLiteral("笔记本")};
        QTest::newRow("either reading of 长") << QStringLiteral("zc") << QStringList{QStringLiteral("长城")};
        QTest::newRow("the other reading") << QStringLiteral("changcheng") << QStringList{QStringLiteral("长城")};
        QTest::newRow("银行 by yh") << QStringLiteral("yh") << QStringList{QStringLiteral("银行")};
        QTest::newRow("no match closes the list") << QStringLiteral("xyzq") << QStringList{};
    }
    void pickListsMatchPinyin()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        UiSet set;
        MessageBoxAnswerer answers; // a typed form asks before it closes
        LookupList &suppliers = session().lists().suppliers;
        // Codes SB0, SB1 and SB2 come from the running count; the names are added as saved before
        // the form opens, so they are not pending.
        for (const QString &name : {QStringLiteral("笔记本"), QStringLiteral("长城"), QStringLiteral("银行")})
            suppliers.Add(QStringLiteral("SB%1").arg(suppliers.Count()), name, true);
        set.select(2001, 1);
        TInOutFrm form;
        QVERIFY(showAndActivate(&form));
        form.cbDepa->setFocus();
        type(typed);
        QStringList shown;
        // A list that is not dropped down counts as offering nothing.
        if (form.cbDepa->isDroppedDown()) {
            for (int i = 0; i < form.cbDepa->dropDown()->count(); ++i)
                shown << form.cbDepa->dropDown()->item(i)->text();
        }
        QCOMPARE(shown, offered);
        // Enter takes the first match; a name without match stays as typed and becomes a new supplier.
        enter();
        QCOMPARE(form.cbDepa->text(), offered.isEmpty() ? typed : offered.first());
        // A name without a match counts as one pending supplier until the form closes.
        QCOMPARE(suppliers.pendingCount(), offered.isEmpty() ? 1 : 0);
        form.close();
        QCOMPARE(suppliers.pendingCount(), 0);
    }
};

// Registers the class so that the folder's test executable runs it.
VELMORA_TEST(TestBillForms)
#include "tst_bill_forms.moc"
