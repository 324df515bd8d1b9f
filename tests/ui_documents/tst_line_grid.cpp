#include "ui_fixture.h"

#include "documents/line_grid_widget.h"
#include "documents/pick_list_widget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {

// A description of the kind the bills have: a pick-list column, numbers of which Enter passes two, text.
QList<LineColumn> description()
{
    return {
        {LineField::Goods, QStringLiteral("商品名称"), false},      {LineField::Quantity, QStringLiteral("数量"), true},
        {LineField::UnitPrice, QStringLiteral("单价"), true, true}, {LineField::Amount, QStringLiteral("金额"), true, true},
        {LineField::Remark, QStringLiteral("备注"), false},
    };
}

// The grid between two fields, in a window of its own.
struct GridWindow
{
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    QWidget *panel = new QWidget(&window);
    QLineEdit *after = new QLineEdit(&window);
    LineGrid grid{description(), panel};
    PickList *goods = nullptr;

    GridWindow()
    {
        before->setObjectName(QStringLiteral("before"));
        after->setObjectName(QStringLiteral("after"));
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(panel, 1);
        layout->addWidget(after);
        goods = grid.addPickColumn(LineField::Goods, nullptr, QStringLiteral("goods"));
        goods->setPlainItems({QStringLiteral("笔记本"), QStringLiteral("钢笔")});
        grid.setTitles();
        grid.setNeighbours(before, after);
        window.resize(900, 300);
    }

    // Where the focus is: "r,c" of the current cell while the grid (or its pick list) holds it, else
    // the name of the field.
    QString where() const
    {
        QWidget *w = focused();
        if (w == grid.table() || w == grid.activeOverlay() || (w && w->parentWidget() == grid.table()->viewport()))
            return QStringLiteral("%1,%2").arg(grid.table()->currentRow()).arg(grid.table()->currentColumn());
        return w ? w->objectName() : QString();
    }
};

void pressNamed(const QString &key)
{
    if (key == QLatin1String("Enter"))
        press(Qt::Key_Return);
    else if (key == QLatin1String("Tab"))
        press(Qt::Key_Tab);
    else if (key == QLatin1String("Shift+Tab"))
        press(Qt::Key_Backtab, Qt::ShiftModifier);
    else if (key == QLatin1String("Ctrl+Tab"))
        press(Qt::Key_Tab, Qt::ControlModifier);
    else if (key == QLatin1String("Ctrl+Shift+Tab"))
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    else if (key == QLatin1String("Alt+Right"))
        press(Qt::Key_Right, Qt::AltModifier);
    else if (key == QLatin1String("Alt+Left"))
        press(Qt::Key_Left, Qt::AltModifier);
    else
        type(key);
}

} // namespace

class TestLineGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each key (or typed text) moves the focus to the next place; "where" lists the place after each key.
    void movesOverTheDescription_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("startColumn");
        QTest::addColumn<int>("hiddenColumn");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("where");
        QTest::addColumn<int>("rows");

        QTest::newRow("Enter passes the price and the amount, then starts a new row")
            << 0 << 2 << -1 << QStringList{"3", "Enter", "Enter"} << QStringList{"0,2", "0,5", "1,1"} << 2;
        QTest::newRow("Enter in the pick list goes on to the quantity") << 0 << 1 << -1 << QStringList{"Enter"} << QStringList{"0,2"} << 1;
        QTest::newRow("Tab visits every column")
            << 0 << 2 << -1 << QStringList{"Tab", "Tab", "Tab", "Tab"} << QStringList{"0,3", "0,4", "0,5", "1,1"} << 2;
        QTest::newRow("Tab from the pick list") << 0 << 1 << -1 << QStringList{"Tab", "Shift+Tab"} << QStringList{"0,2", "0,1"} << 1;
        QTest::newRow("Shift+Tab at a row start goes to the row above")
            << 0 << 5 << -1 << QStringList{"Tab", "Shift+Tab", "Shift+Tab"} << QStringList{"1,1", "0,5", "0,4"} << 2;
        QTest::newRow("a hidden column is passed both ways")
            << 0 << 2 << 3 << QStringList{"Tab", "Shift+Tab"} << QStringList{"0,4", "0,2"} << 1;
        QTest::newRow("Alt+Right and Alt+Left in the pick list")
            << 0 << 1 << -1 << QStringList{"Alt+Right", "Alt+Left"} << QStringList{"0,2", "0,1"} << 1;
        QTest::newRow("Ctrl+Tab leaves for the field after the grid")
            << 0 << 3 << -1 << QStringList{"Ctrl+Tab"} << QStringList{"after"} << 1;
        QTest::newRow("Ctrl+Shift+Tab from the pick list") << 0 << 1 << -1 << QStringList{"Ctrl+Shift+Tab"} << QStringList{"before"} << 1;
        QTest::newRow("Ctrl+Tab while a number is typed")
            << 0 << 2 << -1 << QStringList{"4", "Ctrl+Tab"} << QStringList{"0,2", "after"} << 1;
    }

    void movesOverTheDescription()
    {
        QFETCH(int, startRow);
        QFETCH(int, startColumn);
        QFETCH(int, hiddenColumn);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, where);
        QFETCH(int, rows);
        GridWindow w;
        if (hiddenColumn > 0)
            w.grid.table()->setColumnHidden(hiddenColumn, true);
        w.grid.setLines({DocumentLine{}});
        QVERIFY(showAndActivate(&w.window));
        w.grid.table()->setFocus();
        w.grid.moveTo(startRow, startColumn);
        QStringList seen;
        for (const QString &key : keys) {
            pressNamed(key);
            seen << w.where();
        }
        QCOMPARE(seen, where);
        QCOMPARE(w.grid.table()->rowCount(), rows);
        // The pick list is open exactly when its column is current and the grid holds the focus.
        const bool inGoods = w.where().endsWith(QLatin1String(",1"));
        QCOMPARE(w.grid.activeOverlay(), inGoods ? w.goods : nullptr);
        QCOMPARE(w.goods->isVisible(), inGoods);
    }

    // The engine's own writes and moves are no user edits: the signals the form's rules hang on come
    // once per user action, however the focus bounces between the table and the pick list.
    void reportsEachUserActionOnce()
    {
        GridWindow w;
        QSignalSpy edited(&w.grid, &LineGrid::cellEdited);
        QSignalSpy changed(&w.grid, &LineGrid::linesChanged);
        QSignalSpy left(&w.grid, &LineGrid::overlayLeft);
        QVERIFY(showAndActivate(&w.window));

        DocumentLine line;
        line.goods = QStringLiteral("钢笔");
        line.quantity = QStringLiteral("2");
        w.grid.setLines({line, line});
        w.grid.setCell(1, 2, QStringLiteral("9"));
        w.grid.markCell(1, 2, QStringLiteral("9"), QStringLiteral("tip"));
        w.grid.clearMarks();
        w.grid.showFields({line, line}, {LineField::Quantity});
        QCOMPARE(edited.count(), 0);
        QCOMPARE(changed.count(), 0);

        // Into the goods cell: the pick list opens and takes the focus (the table's focus-in opened it
        // already: the move closes and reopens it).
        w.grid.table()->setFocus();
        w.grid.moveTo(0, 1);
        QCOMPARE(focused(), w.goods);
        QCOMPARE(edited.count(), 0);
        left.clear();
        changed.clear();
        type(QStringLiteral("笔记本"));
        press(Qt::Key_Return);
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.at(0), (QList<QVariant>{0, 1}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edited.count(), 0);
        QCOMPARE(w.grid.cell(0, 1), QStringLiteral("笔记本"));
        QCOMPARE(w.grid.activeOverlay(), nullptr);
        QCOMPARE(w.where(), QStringLiteral("0,2"));

        // A number typed into the quantity: one edit per key that changes the cell.
        type(QStringLiteral("35"));
        press(Qt::Key_Return);
        QCOMPARE(edited.count(), 2);
        QCOMPARE(edited.at(0), (QList<QVariant>{0, 2}));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(w.grid.cell(0, 2), QStringLiteral("35"));
        QCOMPARE(left.count(), 1);

        // What the pick list holds counts before the list is left.
        w.grid.moveTo(1, 1);
        type(QStringLiteral("x"));
        QCOMPARE(w.grid.enteredLines().at(1).goods, QStringLiteral("x"));
        QCOMPARE(w.grid.lines().at(1).goods, QStringLiteral("钢笔"));
        w.grid.closeOverlay();
        QCOMPARE(w.grid.lines().at(1).goods, QStringLiteral("x"));
        QCOMPARE(left.count(), 2);
        QCOMPARE(edited.count(), 2);
    }

    // A number cell names what it refuses; the refused text never reaches the cell.
    void numberCellNamesRefusedText()
    {
        GridWindow w;
        QSignalSpy notes(&w.grid, &LineGrid::typingNote);
        w.grid.setLines({DocumentLine{}});
        QVERIFY(showAndActivate(&w.window));
        w.grid.table()->setFocus();
        w.grid.moveTo(0, 2);
        type(QStringLiteral("1a"));
        QCOMPARE(notes.count(), 2);
        QCOMPARE(notes.at(0).at(0).toString(), QString());
        QCOMPARE(notes.at(1).at(0).toString(), numberCellRefusal(QStringLiteral("数量"), QStringLiteral("a")));
        press(Qt::Key_Return);
        QCOMPARE(w.grid.cell(0, 2), QStringLiteral("1"));
    }

    void columnsAreFoundByField_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("column");
        QTest::newRow("first") << int(LineField::Goods) << 1;
        QTest::newRow("last") << int(LineField::Remark) << 5;
        QTest::newRow("not in the description") << int(LineField::WarehouseTo) << -1;
    }

    void columnsAreFoundByField()
    {
        QFETCH(int, field);
        QFETCH(int, column);
        GridWindow w;
        QCOMPARE(w.grid.columnOf(LineField(field)), column);
        QCOMPARE(w.grid.isPickColumn(column), LineField(field) == LineField::Goods);
    }
};

VELMORA_TEST(TestLineGrid)
#include "tst_line_grid.moc"
