/*
 * Builds a window that lists master records of the chosen kind that nothing uses, and deletes the
 * ones the user moves into the right-hand grid. The 查询 button fills Source from
 * velmora::FindUnusedData. The four arrow buttons shuttle rows between Source and Dest. 清除 passes
 * Dest's ids to velmora::ClearSelectedData after a yes/no question. A successful deletion sets
 * m_cleared, and the first done() after that shows a message and calls programEnd().
 */
#include "documents/clear_data_form.h"

#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/string_grid_widget.h"
#include "data/db_error.h"
#include "documents/grid_mover_widget.h"
#include "documents/row_sink_grid_widget.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

// A function-local static, so every call returns the same object, and a replacement assigned
// through the reference lasts for the rest of the run; the default leaves the main loop with exit
// code 0.
std::function<void()> &TClearGoodsFrm::programEnd()
{
    static std::function<void()> end = [] { QCoreApplication::exit(0); };
    return end;
}

TClearGoodsFrm::TClearGoodsFrm(QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TClearGoodsFrm"));
    setWindowTitle(QStringLiteral("清除无效数据"));
    resize(680, 480);
    auto *layout = new QVBoxLayout(body());

    auto *head = new QHBoxLayout;
    SpeedButton2 = new QPushButton(QStringLiteral("查询"), body());
    SpeedButton1 = new QPushButton(QStringLiteral("清除"), body());
    RB1 = new QRadioButton(QStringLiteral("商品"), body());
    RB2 = new QRadioButton(QStringLiteral("往来单位"), body());
    RB3 = new QRadioButton(QStringLiteral("费用名称"), body());
    RB4 = new QRadioButton(QStringLiteral("货位"), body());
    RB5 = new QRadioButton(QStringLiteral("计量单位"), body());
    RB1->setChecked(true);
    head->addWidget(SpeedButton2);
    for (QRadioButton *rb : {RB1, RB2, RB3, RB4, RB5})
        head->addWidget(rb);
    head->addStretch();
    head->addWidget(SpeedButton1);
    layout->addLayout(head);

    auto *middle = new QGridLayout;
    Source = newPickerGrid(body(), "Source");
    Dest = newPickerGrid(body(), "Dest");
    for (QTableWidget *g : {Source, Dest})
        g->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("名称")});
    auto *buttons = new QVBoxLayout;
    Bt1 = new QPushButton(QStringLiteral(">>"), body());
    bt2 = new QPushButton(QStringLiteral(">"), body());
    bt3 = new QPushButton(QStringLiteral("<"), body());
    bt4 = new QPushButton(QStringLiteral("<<"), body());
    buttons->addStretch();
    for (QPushButton *b : {Bt1, bt2, bt3, bt4})
        buttons->addWidget(b);
    buttons->addStretch();
    middle->addWidget(Source, 0, 0);
    middle->addLayout(buttons, 0, 1);
    middle->addWidget(Dest, 0, 2);
    middle->addWidget(new QLabel(QStringLiteral("从未用过的数据"), body()), 1, 0, Qt::AlignCenter);
    middle->addWidget(new QLabel(QStringLiteral("待清除数据"), body()), 1, 2, Qt::AlignCenter);
    layout->addLayout(middle, 1);
    // With auto-default off, pressing Enter in the dialog does not trigger whichever of these
    // buttons holds focus.
    for (QPushButton *b : {SpeedButton1, SpeedButton2, Bt1, bt2, bt3, bt4})
        b->setAutoDefault(false);

    connect(SpeedButton2, &QPushButton::clicked, this, &TClearGoodsFrm::FindUnusedData);
    connect(SpeedButton1, &QPushButton::clicked, this, &TClearGoodsFrm::ClearSelectedData);
    connect(Bt1, &QPushButton::clicked, this, [this] { moveAllRows(Source, Dest); });
    connect(bt2, &QPushButton::clicked, this, [this] { moveCurrentRow(Source, Dest); });
    connect(bt3, &QPushButton::clicked, this, [this] { moveCurrentRow(Dest, Source); });
    connect(bt4, &QPushButton::clicked, this, [this] { moveAllRows(Dest, Source); });
}

// RB2 to RB5 are checked in turn; when none of them is checked, including the initial state with
// RB1 checked, the kind is Goods.
UnusedKind TClearGoodsFrm::selectedKind() const
{
    if (RB2->isChecked())
        return UnusedKind::Partners;
    if (RB3->isChecked())
        return UnusedKind::Types;
    if (RB4->isChecked())
        return UnusedKind::Warehouses;
    if (RB5->isChecked())
        return UnusedKind::Units;
    return UnusedKind::Goods;
}

void TClearGoodsFrm::FindUnusedData()
{
    // The grid is cleared before the query, so a failed query leaves the left grid empty instead
    // of showing the previous kind's rows.
    ClearGrid(Source);
    QList<MasterRecord> records;
    try {
        records = velmora::FindUnusedData(session(), selectedKind());
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    for (const MasterRecord &r : records)
        appendPickerRow(Source, r.id, r.name);
    // Column 2 holds the name, the only column with a header text.
    Source->setCurrentCell(0, 2);
}

void TClearGoodsFrm::ClearSelectedData()
{
    if (!AskYesNoInfo(unused_text::confirm(), false))
        return;
    // Ids come from column 1, read from the last row up; rows with an empty id are skipped, so an
    // empty Dest passes an empty list.
    QStringList ids;
    for (int r = Dest->rowCount() - 1; r >= 0; --r) {
        const QString id = cellText(Dest, r, 1);
        if (!id.isEmpty())
            ids.append(id);
    }
    try {
        velmora::ClearSelectedData(session(), selectedKind(), ids);
    } catch (const DbError &e) {
        // One transaction: nothing was deleted, and the rows wait in the right grid.
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    ClearGrid(Dest);
    InformOk(unused_text::cleared());
    // This is set only after a deletion succeeded, so a cancelled or failed attempt leaves the
    // program running when the window closes.
    m_cleared = true;
}

void TClearGoodsFrm::done(int result)
{
    // The flag is read before m_closed is set, so a second done() call neither repeats the message
    // nor ends the program again.
    const bool endProgram = !m_closed && m_cleared;
    m_closed = true;
    TRootFrm::done(result);
    if (endProgram) {
        InformOk(unused_text::restart());
        // When a test has left programEnd empty, closing after a deletion only shows the message.
        if (programEnd())
            programEnd()();
    }
}

} // namespace velmora
