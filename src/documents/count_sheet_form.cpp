/*
 * A window for entering and managing a stock-count sheet, with a toolbar, header fields and a
 * six-column grid of goods lines. The sheet itself lives in m_sheet. GenerateSheet or OpenSheet
 * replace m_sheet wholesale, and showSheet then copies it into the widgets. Typed counts flow back
 * one cell at a time through countEdited, and all at once through gatherCounts just before each
 * store. SaveSheet must run before printing, posting or switching sheets so that the stored sheet
 * matches what is on screen. updateControls decides which widgets are usable: nothing is usable
 * before a sheet exists, editing is allowed while it is open, and everything is read-only once it
 * is posted.
 */
#include "documents/count_sheet_form.h"

#include "app/clock.h"
#include "app/message_box_dialog.h"
#include "app/print_button_widget.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "documents/document_print_hook.h"
#include "documents/pick_list_widget.h"
#include "security/rights.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Makes a text-only button, names it so it can be found by object name, and adds it to the bar,
// which becomes its parent.
QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

// The editable flag is cleared, so only the count and remark cells accept typing. Number cells are
// right-aligned.
QTableWidgetItem *readOnlyItem(const QString &text, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// Builds the toolbar, the header grid and the line table, fills the sheet list, and wires every
// signal. No sheet is open when the constructor returns.
TCountFrm::TCountFrm(QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TCountFrm"));
    setWindowTitle(QStringLiteral("盘点单"));
    resize(860, 600);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar = new QToolBar(body());
    toolBar->setMovable(false);
    TBNew = toolButton(toolBar, "TBNew", QStringLiteral(" 生成(&G) "));
    TBSave = toolButton(toolBar, "TBSave", QStringLiteral(" 保存(&S) "));
    TBFile = toolButton(toolBar, "TBFile", QStringLiteral(" 读入实盘(&I) "));
    TBPost = toolButton(toolBar, "TBPost", QStringLiteral(" 过账(&T) "));
    TBPrint = newPrintButton(this, toolBar, QStringLiteral(" 打印(&P) "), QStringLiteral("打印(&P)"), QStringLiteral("报表设计(&D)"),
                             [this](int mode) {
                                 // Printing works from the stored sheet, so there must be one.
                                 // Without a sheet id there is nothing stored to print.
                                 if (m_sheet.id.isEmpty()) {
                                     ShowMessageBox(QStringLiteral("没有数据，不能进行此操作！"), MessageKind::Information);
                                     return;
                                 }
                                 if (!HasRight(countSheetCode, RightPrint)) {
                                     ShowMessageBox(BrowserRightRefusal(), MessageKind::Information);
                                     return;
                                 }
                                 // Stores the current counts first so the printout shows them. For
                                 // a posted sheet SaveSheet returns false without a message, and
                                 // the stored sheet is printed as it is.
                                 SaveSheet();
                                 printStoredDocument(this, m_sheet.id, mode);
                             });
    TBQuit = toolButton(toolBar, "TBQuit", QStringLiteral(" 退出(&Q) "));
    layout->addWidget(toolBar);

    auto *head = new QWidget(body());
    auto *grid = new QGridLayout(head);
    LookupLists &lists = session().lists();
    cbSheet = new QComboBox(head);
    cbSheet->setObjectName(QStringLiteral("cbSheet"));
    cbWarehouse = new PickList(head);
    cbWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
    cbWarehouse->bindList(&lists.warehouses);
    cbWarehouse->setAcceptsNewNames(false);
    dtDate = new QDateEdit(today(), head);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtDate->setCalendarPopup(true);
    cbCategory = new PickList(head);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->bindList(&lists.categories);
    cbCategory->setAcceptsNewNames(false);
    chkZero = new QCheckBox(QStringLiteral("含零库存货品"), head);
    chkZero->setObjectName(QStringLiteral("chkZero"));
    chkBlind = new QCheckBox(QStringLiteral("盲盘（不显示账面数量）"), head);
    chkBlind->setObjectName(QStringLiteral("chkBlind"));
    cbMaker = new PickList(head);
    cbMaker->setObjectName(QStringLiteral("cbMaker"));
    cbMaker->bindList(&lists.handlers);
    edtRemark = new QLineEdit(head);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    lbState = new QLabel(head);
    lbState->setObjectName(QStringLiteral("lbState"));
    // Places a caption at the given column and its widget in the column to its right. This is why
    // the stretch goes on columns 1 and 3.
    auto label = [&](int row, int column, const QString &text, QWidget *w) {
        grid->addWidget(new QLabel(text, head), row, column);
        grid->addWidget(w, row, column + 1);
    };
    label(0, 0, QStringLiteral("盘点单号:"), cbSheet);
    grid->addWidget(lbState, 0, 2, 1, 2);
    label(1, 0, QStringLiteral("货    位:"), cbWarehouse);
    label(1, 2, QStringLiteral("盘点日期:"), dtDate);
    label(2, 0, QStringLiteral("商品类别:"), cbCategory);
    grid->addWidget(chkZero, 2, 2);
    grid->addWidget(chkBlind, 2, 3);
    label(3, 0, QStringLiteral("经 手 人:"), cbMaker);
    label(3, 2, QStringLiteral("说    明:"), edtRemark);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(head);

    // The six headers follow the order of the Column enum, so GoodsColumn through RemarkColumn
    // index these labels.
    Grid = new QTableWidget(0, 6, body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("品名"), QStringLiteral("单位"), QStringLiteral("账面数量"), QStringLiteral("实盘数量"),
                                     QStringLiteral("差异"), QStringLiteral("备注")});
    Grid->horizontalHeader()->setSectionResizeMode(GoodsColumn, QHeaderView::Stretch);
    // This trigger setting is provisional: updateControls sets the real one from the sheet's
    // state.
    Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets eventFilter see key presses that reach the table while no editor is open.
    Grid->installEventFilter(this);
    layout->addWidget(Grid, 1);

    // A sheet of the account set to continue, newest first.
    fillSheetList();
    m_sheet.date = today();
    updateControls();

    connect(TBNew, &QToolButton::clicked, this, [this] { GenerateSheet(); });
    connect(TBSave, &QToolButton::clicked, this, [this] {
        if (SaveSheet())
            note(QStringLiteral("已保存"));
    });
    connect(TBFile, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("读入实盘数量"), QString(),
                                                          QStringLiteral("盘点数量 (*.csv *.xlsx);;所有文件 (*)"));
        if (!path.isEmpty())
            importCountFile(path);
    });
    connect(TBPost, &QToolButton::clicked, this, [this] { PostSheet(); });
    connect(TBQuit, &QToolButton::clicked, this, &TCountFrm::reject);
    // Choosing another sheet first stores the open, unposted one so its counts are kept. The "new
    // sheet" entry carries an empty id and does nothing here.
    connect(cbSheet, &QComboBox::activated, this, [this](int index) {
        const QString id = cbSheet->itemData(index).toString();
        if (!id.isEmpty() && id != m_sheet.id) {
            if (!m_sheet.id.isEmpty() && !m_sheet.posted)
                SaveSheet();
            OpenSheet(id);
        }
    });
    // Blind mode only hides the book and difference columns; the values stay in m_sheet.
    // updateControls never disables this box, so blind can change on an open sheet, and the change
    // is stored on the next save via gatherCounts.
    connect(chkBlind, &QCheckBox::toggled, this, [this](bool blind) {
        m_sheet.blind = blind;
        Grid->setColumnHidden(BookColumn, blind);
        Grid->setColumnHidden(DifferenceColumn, blind);
    });
    // cellChanged also fires for cells set from code. countEdited relies on m_filling to tell
    // those apart from typing.
    connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int column) { countEdited(row, column); });
    // Enter that ends typing a count moves on to the next goods' count.
    connect(Grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
        // SubmitModelCache is the hint an editor closes with when Enter commits it. The move is
        // queued so it happens after the delegate has finished closing the editor. For example,
        // committing row 3 of 10 moves to row 4's count; on the last row the cursor stays put.
        if (hint != QAbstractItemDelegate::SubmitModelCache || Grid->currentColumn() != CountColumn)
            return;
        const int next = Grid->currentRow() + 1;
        if (next < Grid->rowCount())
            QMetaObject::invokeMethod(
                this, [this, next] { Grid->setCurrentCell(next, CountColumn); }, Qt::QueuedConnection);
    });
}

// Storing happens only for an open, unposted sheet and a user holding the modify right. Without
// the right the window closes without the refusal message SaveSheet would show.
void TCountFrm::reject()
{
    // A sheet that could not be saved stays open, with what was typed.
    if (!m_sheet.id.isEmpty() && !m_sheet.posted && HasRight(countSheetCode, RightModify) && !SaveSheet())
        return;
    TRootFrm::reject();
}

void TCountFrm::note(const QString &text)
{
    // The status text disappears after 8000 ms.
    StatusBar->showMessage(text, 8000);
}

void TCountFrm::fillSheetList()
{
    // Index 0 is the "new sheet" entry with an empty id, so a window with no sheet open selects
    // it.
    cbSheet->clear();
    cbSheet->addItem(QStringLiteral("（新盘点单）"), QString());
    // A left join keeps a sheet in the list even when its warehouse row is missing; that entry
    // simply shows an empty warehouse name.
    Query q(session().AdoConn, QStringLiteral("select c.id,c.makedate,w.name as warehousename from t_count c "
                                              "left join t_basedata w on w.id=c.storage order by c.makedate desc,c.id desc"));
    q.exec();
    while (q.next()) {
        cbSheet->addItem(
            QStringLiteral("%1  %2  %3")
                .arg(q.text(QStringLiteral("id")), formatDate(q.date(QStringLiteral("makedate"))), q.text(QStringLiteral("warehousename"))),
            q.text(QStringLiteral("id")));
    }
    // Reselects the open sheet after the list is rebuilt. An id that is not found, including an
    // empty one, falls back to entry 0.
    const int current = cbSheet->findData(m_sheet.id);
    cbSheet->setCurrentIndex(current < 0 ? 0 : current);
}

void TCountFrm::updateControls()
{
    // The warehouse, date, category and zero-stock choice define which lines exist, so they can
    // only be set before 生成. Saving, importing, posting and grid editing need a sheet that is both
    // open and unposted.
    const bool open = !m_sheet.id.isEmpty();
    const bool editable = open && !m_sheet.posted;
    cbWarehouse->setEnabled(!open);
    dtDate->setEnabled(!open);
    cbCategory->setEnabled(!open);
    chkZero->setEnabled(!open);
    TBNew->setEnabled(!open);
    TBSave->setEnabled(editable);
    TBFile->setEnabled(editable);
    TBPost->setEnabled(editable);
    Grid->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    lbState->setText(open ? QStringLiteral("状态：%1%2")
                                .arg(m_sheet.stateText(),
                                     m_sheet.adjustment.isEmpty() ? QString() : QStringLiteral("（库存调整单 %1）").arg(m_sheet.adjustment))
                          : QStringLiteral("选择货位和盘点日期后按“生成”"));
}

void TCountFrm::showSheet()
{
    // m_filling stays true while widgets and cells are filled from code, so countEdited ignores
    // the cellChanged signals this raises.
    m_filling = true;
    cbWarehouse->setText(m_sheet.warehouse);
    dtDate->setDate(m_sheet.date);
    cbCategory->setText(m_sheet.category);
    chkZero->setChecked(m_sheet.withZero);
    chkBlind->setChecked(m_sheet.blind);
    Grid->setColumnHidden(BookColumn, m_sheet.blind);
    Grid->setColumnHidden(DifferenceColumn, m_sheet.blind);
    cbMaker->setText(m_sheet.handler);
    edtRemark->setText(m_sheet.remark);
    Grid->setRowCount(int(m_sheet.lines.size()));
    for (int r = 0; r < m_sheet.lines.size(); ++r) {
        const CountLine &l = m_sheet.lines[r];
        Grid->setItem(r, GoodsColumn, readOnlyItem(l.goods));
        Grid->setItem(r, UnitColumn, readOnlyItem(l.unit));
        Grid->setItem(r, BookColumn, readOnlyItem(formatNumber(l.book), true));
        // Only the count and remark cells are created editable. An uncounted line shows an empty
        // count and an empty difference, never a zero.
        auto *countItem = new QTableWidgetItem(l.counted ? formatNumber(l.countedQuantity) : QString());
        countItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Grid->setItem(r, CountColumn, countItem);
        Grid->setItem(r, DifferenceColumn, readOnlyItem(l.counted ? formatNumber(l.difference()) : QString(), true));
        Grid->setItem(r, RemarkColumn, new QTableWidgetItem(l.remark));
    }
    // resizeColumnsToContents replaces the goods column's stretch mode, so the stretch is set
    // again afterwards.
    Grid->resizeColumnsToContents();
    Grid->horizontalHeader()->setSectionResizeMode(GoodsColumn, QHeaderView::Stretch);
    m_filling = false;
    // Rebuilding the list lets a newly generated sheet appear and be selected.
    fillSheetList();
    updateControls();
    // An editable sheet with lines puts the cursor on the first count so typing can start at once.
    if (!m_sheet.lines.isEmpty() && !m_sheet.posted) {
        Grid->setCurrentCell(0, CountColumn);
        Grid->setFocus();
    }
}

bool TCountFrm::GenerateSheet()
{
    if (!HasRight(countSheetCode, RightAdd)) {
        ShowMessageBox(BrowserRightRefusal(), MessageKind::Information);
        return false;
    }
    CountSheet sheet;
    sheet.warehouse = cbWarehouse->text().trimmed();
    sheet.date = dtDate->date();
    sheet.category = cbCategory->text().trimmed();
    sheet.withZero = chkZero->isChecked();
    sheet.blind = chkBlind->isChecked();
    // An empty handler falls back to the logged-in operator.
    sheet.handler = cbMaker->text().trimmed().isEmpty() ? session().CurrentOperator : cbMaker->text().trimmed();
    sheet.remark = edtRemark->text();
    try {
        // createCountSheet fills in the id and lines of the local sheet through the reference.
        // m_sheet is replaced only after this succeeds, so a refusal leaves the open sheet
        // untouched.
        createCountSheet(session(), sheet);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
        cbWarehouse->setFocus();
        return false;
    } catch (const DbError &e) {
        ShowMessageBox(QStringLiteral("保存失败！\n") + e.message(), MessageKind::Stop);
        return false;
    }
    m_sheet = sheet;
    showSheet();
    note(QStringLiteral("已生成盘点单 %1，共 %2 种货品").arg(sheet.id).arg(sheet.lines.size()));
    return true;
}

void TCountFrm::OpenSheet(const QString &id)
{
    try {
        // On a refusal m_sheet and the widgets keep the sheet that was already open.
        m_sheet = loadCountSheet(session(), id);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
        return;
    }
    showSheet();
}

void TCountFrm::gatherCounts()
{
    m_sheet.handler = cbMaker->text().trimmed();
    m_sheet.remark = edtRemark->text();
    m_sheet.blind = chkBlind->isChecked();
    // Walks the smaller of the two counts, lines and rows. A cell whose text fails parsing leaves
    // that line's previous count in m_sheet, while its remark is still taken.
    for (int r = 0; r < m_sheet.lines.size() && r < Grid->rowCount(); ++r) {
        CountLine &l = m_sheet.lines[r];
        bool counted = false;
        double quantity = 0;
        const QString text = Grid->item(r, CountColumn) ? Grid->item(r, CountColumn)->text() : QString();
        if (parseCountedQuantity(text, &counted, &quantity).isEmpty()) {
            l.counted = counted;
            l.countedQuantity = quantity;
        }
        l.remark = Grid->item(r, RemarkColumn) ? Grid->item(r, RemarkColumn)->text() : QString();
    }
}

bool TCountFrm::SaveSheet()
{
    // Returns false with no message when there is no sheet or the sheet is posted. Callers such as
    // PostSheet rely on this to stop.
    if (m_sheet.id.isEmpty() || m_sheet.posted)
        return false;
    if (!HasRight(countSheetCode, RightModify)) {
        ShowMessageBox(BrowserRightRefusal(), MessageKind::Information);
        return false;
    }
    // A count still being typed is taken: the editor commits when it loses the focus.
    if (QWidget *w = QApplication::focusWidget(); w && Grid->viewport()->isAncestorOf(w))
        Grid->setFocus();
    gatherCounts();
    try {
        saveCountSheet(session(), m_sheet);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
        return false;
    } catch (const DbError &e) {
        ShowMessageBox(QStringLiteral("保存失败！\n") + e.message(), MessageKind::Stop);
        return false;
    }
    return true;
}

bool TCountFrm::importCountFile(const QString &path)
{
    if (!HasRight(countSheetCode, RightModify)) {
        ShowMessageBox(BrowserRightRefusal(), MessageKind::Information);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("无法读取文件：%1").arg(path), MessageKind::Information);
        return false;
    }
    // Typed counts are gathered first so the copy includes them. readCountFile works on that copy,
    // so a refused file leaves m_sheet and the grid exactly as they were.
    gatherCounts();
    CountSheet updated = m_sheet;
    const CountFileResult r = readCountFile(f.readAll(), QFileInfo(path).fileName(), updated);
    if (!r.ok) {
        ShowMessageBox(r.message, MessageKind::Information);
        return false;
    }
    m_sheet = updated;
    showSheet();
    // The imported counts are stored at once. The import's summary is shown only when storing
    // succeeds.
    if (!SaveSheet())
        return false;
    note(r.message);
    return true;
}

bool TCountFrm::PostSheet()
{
    // postCountSheet reads the sheet from the store by id, so typed counts must be stored first;
    // an unstorable or posted sheet stops here.
    if (!SaveSheet())
        return false;
    const QList<LaterDocument> later = laterDocuments(session(), m_sheet);
    if (!later.isEmpty()) {
        QStringList listed;
        // At most 15 documents are listed, followed by a total. For example, 20 later documents
        // give 15 lines and then "……共 20 张".
        for (const LaterDocument &d : later.mid(0, 15))
            listed << QStringLiteral("%1  %2").arg(d.id, formatDate(d.date));
        if (later.size() > 15)
            listed << QStringLiteral("……共 %1 张").arg(later.size());
        const QString question = QStringLiteral("盘点日期 %1 之后有以下单据动过这些货品：\n%2\n账面数量按盘点日期计算，是否仍要过账？")
                                     .arg(formatDate(m_sheet.date), listed.join(QLatin1Char('\n')));
        if (!AskYesNoInfo(question, false))
            return false;
    } else if (!AskYesNoInfo(QStringLiteral("过账后将按盘点差异生成库存调整单，盘点单不能再修改。是否过账？"))) {
        return false;
    }
    QString adjustment;
    try {
        adjustment = postCountSheet(session(), m_sheet.id);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
        return false;
    } catch (const DbError &e) {
        ShowMessageBox(QStringLiteral("过账失败！\n") + e.message(), MessageKind::Stop);
        return false;
    }
    // Reloading picks up the posted state and the adjustment number, and showSheet then locks the
    // controls.
    OpenSheet(m_sheet.id);
    ShowMessageBox(adjustment.isEmpty() ? QStringLiteral("过账成功！实盘与账面一致，没有生成库存调整单。")
                                        : QStringLiteral("过账成功！库存调整单：%1").arg(adjustment),
                   MessageKind::Information);
    return true;
}

void TCountFrm::countEdited(int row, int column)
{
    // Only typing in the count column of an existing line is handled. Changes made by code while
    // m_filling is set are skipped.
    if (m_filling || row < 0 || row >= m_sheet.lines.size() || column != CountColumn)
        return;
    QTableWidgetItem *item = Grid->item(row, CountColumn);
    bool counted = false;
    double quantity = 0;
    const QString why = parseCountedQuantity(item ? item->text() : QString(), &counted, &quantity);
    CountLine &l = m_sheet.lines[row];
    // The setText calls below raise cellChanged again; m_filling makes those re-entries return at
    // once.
    m_filling = true;
    if (!why.isEmpty()) {
        // The cell keeps what it held before, and says why the typed text was refused.
        QApplication::beep();
        note(QStringLiteral("第%1行“%2”：%3").arg(row + 1).arg(l.goods, why));
        if (item)
            item->setText(l.counted ? formatNumber(l.countedQuantity) : QString());
    } else {
        l.counted = counted;
        l.countedQuantity = quantity;
        // An accepted count is rewritten in formatNumber's form. Clearing the cell marks the line
        // uncounted and empties its difference.
        if (item && counted)
            item->setText(formatNumber(quantity));
        // The difference is the counted quantity minus the book quantity. For example, book 12 and
        // counted 10 give -2.
        Grid->item(row, DifferenceColumn)->setText(counted ? formatNumber(l.difference()) : QString());
    }
    m_filling = false;
}

bool TCountFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the counted column moves down it, so counts go in one after another from the keyboard.
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        // This handles Enter while no editor is open; the closeEditor connection handles the Enter
        // that ends typing.
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && Grid->currentColumn() == CountColumn) {
            const int next = Grid->currentRow() + 1;
            if (next < Grid->rowCount())
                Grid->setCurrentCell(next, CountColumn);
            // Enter in the count column is consumed even on the last row, where the cursor stays.
            return true;
        }
    }
    return TRootFrm::eventFilter(watched, event);
}

} // namespace velmora
