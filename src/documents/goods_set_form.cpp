/*
 * Builds the 商品类别设置 window and wires it to the category functions and the two-grid mover helpers.
 * 查询 fills Source from ListGoodsOfCategory using cb1's text. The >>, >, <, << buttons, a double
 * click and Enter move rows between Source and Dest. 保存 sends the ids held in Dest, with cb2's
 * text, to AssignCategory. Both pick lists are bound to the session's category LookupList; cb1
 * refuses names it does not know, while cb2 accepts them. done discards whatever is still pending
 * in that list when the window closes.
 */
#include "documents/goods_set_form.h"

#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/string_grid_widget.h"
#include "data/db_error.h"
#include "data/lookup_lists.h"
#include "documents/goods_categories.h"
#include "documents/grid_mover_widget.h"
#include "documents/pick_list_widget.h"
#include "documents/row_sink_grid_widget.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Red, centred caption placed under each grid.
QLabel *redLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red;"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

TGoodsSetFrm::TGoodsSetFrm(QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TGoodsSetFrm"));
    // The caption of the current function, when it has one, overrides the fixed title.
    setWindowTitle(session().CurrentFunction.caption.isEmpty() ? QStringLiteral("商品类别设置") : session().CurrentFunction.caption);
    resize(720, 500);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar = new QToolBar(body());
    toolBar->setMovable(false);
    TBSave = new QToolButton(toolBar);
    TBSave->setText(QStringLiteral(" 保存(&S) "));
    TBQuit = new QToolButton(toolBar);
    TBQuit->setText(QStringLiteral(" 退出(&Q) "));
    toolBar->addWidget(TBSave);
    toolBar->addWidget(TBQuit);
    layout->addWidget(toolBar);

    LookupList &categories = session().lists().categories;
    auto *head = new QWidget(body());
    auto *headLayout = new QGridLayout(head);
    cb1 = new PickList(head);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->bindList(&categories);
    // cb1 only chooses existing categories; an empty text lists the goods without a category.
    cb1->setAcceptsNewNames(false);
    FlatSpeedButton1 = new QPushButton(QStringLiteral("查询"), head);
    cb2 = new PickList(head);
    cb2->setObjectName(QStringLiteral("cb2"));
    cb2->bindList(&categories);
    headLayout->addWidget(new QLabel(QStringLiteral("商品类别:"), head), 0, 0);
    headLayout->addWidget(cb1, 0, 1);
    headLayout->addWidget(FlatSpeedButton1, 0, 2);
    headLayout->setColumnStretch(3, 1);
    headLayout->addWidget(new QLabel(QStringLiteral("商品类别:"), head), 0, 4);
    headLayout->addWidget(cb2, 0, 5);
    headLayout->addWidget(new QLabel(QStringLiteral("(选择或输入)"), head), 0, 6);
    layout->addWidget(head);

    auto *middle = new QWidget(body());
    auto *middleLayout = new QGridLayout(middle);
    Source = newPickerGrid(middle, "Source");
    Dest = newPickerGrid(middle, "Dest");
    Dest->setHorizontalHeaderLabels({QString(), QStringLiteral("编号"), QStringLiteral("品名")});
    // Dest names its id and name columns; Source leaves its headers blank.
    Source->setHorizontalHeaderLabels({QString(), QString(), QString()});
    auto *buttons = new QVBoxLayout;
    Bt1 = new QPushButton(QStringLiteral(">>"), middle);
    bt2 = new QPushButton(QStringLiteral(">"), middle);
    bt3 = new QPushButton(QStringLiteral("<"), middle);
    bt4 = new QPushButton(QStringLiteral("<<"), middle);
    buttons->addStretch();
    for (QPushButton *b : {Bt1, bt2, bt3, bt4}) {
        // With auto-default off, Enter is not taken as a click on a mover button; Enter in the
        // grids is handled by eventFilter instead.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    middleLayout->addWidget(Source, 0, 0);
    middleLayout->addLayout(buttons, 0, 1);
    middleLayout->addWidget(Dest, 0, 2);
    middleLayout->addWidget(redLabel(QStringLiteral("原数据"), middle), 1, 0);
    middleLayout->addWidget(redLabel(QStringLiteral("目的数据"), middle), 1, 2);
    layout->addWidget(middle, 1);
    FlatSpeedButton1->setAutoDefault(false);

    // Tab goes from the query side through Source, the four buttons and Dest, and ends at cb2.
    setTabOrder(cb1, FlatSpeedButton1);
    setTabOrder(FlatSpeedButton1, Source);
    setTabOrder(Source, Bt1);
    setTabOrder(Bt1, bt2);
    setTabOrder(bt2, bt3);
    setTabOrder(bt3, bt4);
    setTabOrder(bt4, Dest);
    setTabOrder(Dest, cb2);

    connect(TBSave, &QToolButton::clicked, this, &TGoodsSetFrm::AssignCategory);
    connect(TBQuit, &QToolButton::clicked, this, &TGoodsSetFrm::close);
    connect(FlatSpeedButton1, &QPushButton::clicked, this, &TGoodsSetFrm::ListGoodsOfCategory);
    // The shared helpers take from and to, so swapping the arguments serves both directions.
    connect(Bt1, &QPushButton::clicked, this, [this] { moveAllRows(Source, Dest); });
    connect(bt2, &QPushButton::clicked, this, [this] { moveCurrentRow(Source, Dest); });
    connect(bt3, &QPushButton::clicked, this, [this] { moveCurrentRow(Dest, Source); });
    connect(bt4, &QPushButton::clicked, this, [this] { moveAllRows(Dest, Source); });
    connect(Source, &QTableWidget::cellDoubleClicked, this, [this] { moveCurrentRow(Source, Dest); });
    connect(Dest, &QTableWidget::cellDoubleClicked, this, [this] { moveCurrentRow(Dest, Source); });
    // Needed so eventFilter sees key presses on both grids.
    Source->installEventFilter(this);
    Dest->installEventFilter(this);
    cb1->setFocus();
}

bool TGoodsSetFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a row moves it across, as a double click does.
    if ((watched == Source || watched == Dest) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == Source)
                moveCurrentRow(Source, Dest);
            else
                moveCurrentRow(Dest, Source);
            // Consuming the key keeps the grid from also handling Enter after the row has moved.
            return true;
        }
    }
    return TRootFrm::eventFilter(watched, event);
}

void TGoodsSetFrm::ListGoodsOfCategory()
{
    // Both grids are cleared first, so rows of an earlier query cannot remain in Dest. After a
    // refused name they stay empty.
    ClearGrid(Source);
    ClearGrid(Dest);
    QList<MasterRecord> goods;
    try {
        goods = velmora::ListGoodsOfCategory(session(), cb1->text());
    } catch (const UserError &e) {
        // A name that is no category lists nothing rather than everything.
        ShowMessageBox(e.message(), MessageKind::Information);
        return;
    }
    for (const MasterRecord &g : goods)
        appendPickerRow(Source, g.id, g.name);
    // Puts the current cell on the name column of row 0, which is the empty row when nothing was
    // found.
    Source->setCurrentCell(0, 2);
}

void TGoodsSetFrm::AssignCategory()
{
    // A toolbar click can leave cb2 focused, so its typed name is accepted explicitly here rather
    // than on leaving the box.
    if (cb2->hasFocus()) {
        cb2->hidePopup();
        cb2->acceptNewName();
    }
    // An empty id in row 0 means Dest holds only its placeholder row, because appendPickerRow
    // fills row 0 first.
    if (cellText(Dest, 0, 1).isEmpty()) {
        ShowMessageBox(category_text::nothingMoved(), MessageKind::Information);
        return;
    }
    QStringList ids;
    for (int r = 0; r < Dest->rowCount(); ++r) {
        const QString id = cellText(Dest, r, 1);
        if (!id.isEmpty())
            ids.append(id);
    }
    const CategoryResult result = velmora::AssignCategory(session(), ids, cb2->text());
    if (!result.ok) {
        // The detail, when present, goes on a second line under the message.
        ShowMessageBox(result.detail.isEmpty() ? result.message : result.message + QLatin1Char('\n') + result.detail,
                       MessageKind::Information);
        return;
    }
    ShowMessageBox(result.message.isEmpty() ? category_text::saved() : result.message, MessageKind::Information);
    // Only Dest is cleared after success; Source keeps the goods that were not moved.
    ClearGrid(Dest);
}

void TGoodsSetFrm::done(int result)
{
    // The flag makes the discard run once even if done is reached again. It drops names typed in
    // cb2 and never saved from the session's category list.
    if (!m_closed) {
        m_closed = true;
        session().lists().categories.DiscardPending();
    }
    TRootFrm::done(result);
}

} // namespace velmora
