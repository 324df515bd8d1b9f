/*
 * The goods catalogue window: it loads every goods record into m_records, shows each record as one
 * grid row, and keeps the indexes of edited rows in m_changedRows until saving. Grid row index,
 * m_records index and m_keys index refer to the same goods, because reload fills all three in one
 * order and addGoods appends to the grid and m_records together. While the code itself writes
 * cells, m_filling is set so that onCellChanged does not mark those rows as edited. Saving checks
 * the edited rows, stores them, then reloads everything. Importing, exporting and closing all work
 * around the unsaved-row set.
 */
#include "documents/goods_catalogue_form.h"

#include "app/function_registry.h"
#include "app/grid_layout_widget.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "data/db_error.h"
#include "data/lookup_lists.h"
#include "data/pinyin.h"
#include "documents/document_print_hook.h"
#include "documents/goods_import.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// applyFilter compares the combo box's current text against these two entries, and reload puts
// them first and last.
const QString allCategories = QStringLiteral("（全部类别）");
const QString noCategory = QStringLiteral("（未分类）");

// How many lines of a preview a question box shows; the rest are counted.
const int previewLines = 30;

// The button's parent is the bar, so the bar owns it.
QToolButton *toolButton(QToolBar *bar, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setText(text);
    bar->addWidget(b);
    return b;
}

} // namespace

// Column 0 holds the name and column 1 the category, and the other fields follow from 2 in
// goodsFields order. With the header's field order, Barcodes gives 2, Spec 3 and Remark 11. A
// field that is not listed gives -1.
int TGoodsInfoFrm::columnOfField(GoodsField field)
{
    if (field == GoodsField::Name)
        return 0;
    int column = 2;
    for (const GoodsFieldInfo &f : goodsFields()) {
        if (f.field == GoodsField::Name)
            continue;
        if (f.field == field)
            return column;
        ++column;
    }
    return -1;
}

TGoodsInfoFrm::TGoodsInfoFrm(QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TGoodsInfoFrm"));
    setWindowTitle(QStringLiteral("货品资料"));
    resize(1000, 560);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar = new QToolBar(body());
    toolBar->setMovable(false);
    TBAdd = toolButton(toolBar, QStringLiteral(" 新增(&A) "));
    TBSave = toolButton(toolBar, QStringLiteral(" 保存(&S) "));
    TBDisable = toolButton(toolBar, QStringLiteral(" 停用/启用(&T) "));
    toolBar->addSeparator();
    TBImport = toolButton(toolBar, QStringLiteral(" 导入(&I) "));
    TBExport = toolButton(toolBar, QStringLiteral(" 导出(&E) "));
    toolBar->addSeparator();
    TBLabels = toolButton(toolBar, QStringLiteral(" 打印价签(&P) "));
    toolBar->addSeparator();
    TBQuit = toolButton(toolBar, QStringLiteral(" 退出(&Q) "));
    layout->addWidget(toolBar);

    auto *filter = new QWidget(body());
    auto *filterLayout = new QHBoxLayout(filter);
    filterLayout->setContentsMargins(6, 2, 6, 2);
    auto *findLabel = new QLabel(QStringLiteral("查找(&F):"), filter);
    edtFind = new QLineEdit(filter);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("品名、拼音首字母或条码"));
    edtFind->setClearButtonEnabled(true);
    findLabel->setBuddy(edtFind);
    auto *categoryLabel = new QLabel(QStringLiteral("类别(&L):"), filter);
    cbCategory = new QComboBox(filter);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setMinimumWidth(140);
    categoryLabel->setBuddy(cbCategory);
    chkDisabled = new QCheckBox(QStringLiteral("显示停用的货品(&D)"), filter);
    chkDisabled->setChecked(true);
    filterLayout->addWidget(findLabel);
    filterLayout->addWidget(edtFind, 1);
    filterLayout->addWidget(categoryLabel);
    filterLayout->addWidget(cbCategory);
    filterLayout->addWidget(chkDisabled);
    layout->addWidget(filter);

    // The titles are built in the same order as columnOfField counts, so every header label sits
    // over its field's column.
    QStringList titles{QStringLiteral("品名"), QStringLiteral("类别")};
    for (const GoodsFieldInfo &f : goodsFields()) {
        if (f.field != GoodsField::Name)
            titles << f.title;
    }
    Grid = new QTableWidget(0, int(titles.size()), body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels(titles);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 180);
    Grid->setColumnWidth(columnOfField(GoodsField::Barcodes), 200);
    layout->addWidget(Grid, 1);
    // A layout saved by done on an earlier close overrides the widths set above.
    if (HasGridLayout(GoodsCatalogueCode))
        LoadGridLayout(Grid, GoodsCatalogueCode);

    connect(TBAdd, &QToolButton::clicked, this, &TGoodsInfoFrm::addGoods);
    connect(TBSave, &QToolButton::clicked, this, &TGoodsInfoFrm::saveChanges);
    connect(TBDisable, &QToolButton::clicked, this, &TGoodsInfoFrm::toggleDisabled);
    connect(TBImport, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入货品资料"), QString(),
                                                          QStringLiteral("表格文件 (*.xlsx *.csv);;所有文件 (*)"));
        if (!path.isEmpty())
            importFile(path);
    });
    connect(TBExport, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出货品资料"), QStringLiteral("货品资料.xlsx"),
                                                          QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"));
        if (!path.isEmpty())
            exportFile(path);
    });
    // The lambda returns early when a save is refused, so labels never print beside edits that are
    // still pending.
    connect(TBLabels, &QToolButton::clicked, this, [this] {
        // Labels show what is stored: unsaved edits are saved first or left out.
        if (hasChanges() && !saveChanges())
            return;
        const QStringList goods = selectedGoods();
        if (goods.isEmpty()) {
            ShowMessageBox(QStringLiteral("请先选择要打印价签的货品"), MessageKind::Information);
            return;
        }
        printGoodsLabels(this, goods);
    });
    connect(TBQuit, &QToolButton::clicked, this, &TGoodsInfoFrm::close);
    connect(edtFind, &QLineEdit::textChanged, this, &TGoodsInfoFrm::applyFilter);
    connect(cbCategory, &QComboBox::currentIndexChanged, this, &TGoodsInfoFrm::applyFilter);
    connect(chkDisabled, &QCheckBox::toggled, this, &TGoodsInfoFrm::applyFilter);
    connect(Grid, &QTableWidget::cellChanged, this, &TGoodsInfoFrm::onCellChanged);

    // reload ends in applyFilter, which also writes the first status text.
    reload();
    edtFind->setFocus();
}

void TGoodsInfoFrm::reload()
{
    // Everything is rebuilt, so callers must accept that unsaved edits are dropped. importFile
    // refuses to run while rows are edited, and saveChanges calls this only after storing.
    m_records = loadGoodsCatalogue(session().AdoConn);
    m_keys.clear();
    m_keys.reserve(m_records.size());
    // The pinyin search keys are computed once per load, at the same index as their record, for
    // applyFilter.
    for (const GoodsRecord &r : std::as_const(m_records))
        m_keys << pinyin::searchKeys(r.name);
    m_changedRows.clear();
    {
        // Rebuilding the rows fires cellChanged for every item. The flag makes onCellChanged
        // ignore these, and it resets when the block ends.
        const QScopedValueRollback filling(m_filling, true);
        // Clearing to zero rows first discards every old item and any bold or red marking left
        // from earlier edits.
        Grid->setRowCount(0);
        Grid->setRowCount(int(m_records.size()));
        for (int r = 0; r < m_records.size(); ++r)
            showRecord(r, m_records[r]);
    }
    // The chosen category is kept by its text, because its index changes when categories appear or
    // vanish.
    const QString chosen = cbCategory->currentText();
    QStringList categories;
    for (const GoodsRecord &r : std::as_const(m_records)) {
        if (!r.category.isEmpty() && !categories.contains(r.category))
            categories << r.category;
    }
    // Signals are blocked so clearing and filling the box do not run applyFilter each time; it
    // runs once at the end.
    cbCategory->blockSignals(true);
    cbCategory->clear();
    cbCategory->addItem(allCategories);
    cbCategory->addItems(categories);
    cbCategory->addItem(noCategory);
    const int again = cbCategory->findText(chosen);
    // If the chosen category no longer exists, the box falls back to index 0, which is the
    // all-categories entry.
    cbCategory->setCurrentIndex(again < 0 ? 0 : again);
    cbCategory->blockSignals(false);
    applyFilter();
}

// Every cell gets a new item. The category cell and the 停用 cell are read-only; 停用 changes only
// through toggleDisabled. The whole row turns grey when the goods is disabled.
void TGoodsInfoFrm::showRecord(int row, const GoodsRecord &r)
{
    // The function sets the flag itself, so addGoods and toggleDisabled can call it without
    // marking the row as edited.
    const QScopedValueRollback filling(m_filling, true);
    auto put = [&](int column, const QString &text, bool editable) {
        auto *item = new QTableWidgetItem(text);
        if (!editable)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (r.disabled)
            item->setForeground(QColor(150, 150, 150));
        Grid->setItem(row, column, item);
    };
    // Names are the keys of every bill: a stored one is never changed here.
    put(0, r.name, r.id.isEmpty());
    put(CategoryColumn, r.category, false);
    for (const GoodsFieldInfo &f : goodsFields()) {
        if (f.field == GoodsField::Name)
            continue;
        put(columnOfField(f.field), goodsFieldText(r, f.field), f.field != GoodsField::Disabled);
        if (f.numeric)
            Grid->item(row, columnOfField(f.field))->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

// The result starts from the row's stored record, which keeps id, category and disabled, because
// the grid is not read for those fields. The typed name and text fields are then laid over it. A
// row past m_records starts from an empty record.
GoodsRecord TGoodsInfoFrm::recordOfRow(int row) const
{
    GoodsRecord r = row < m_records.size() ? m_records[row] : GoodsRecord();
    auto text = [&](int column) { return Grid->item(row, column) ? Grid->item(row, column)->text() : QString(); };
    r.name = text(0).trimmed();
    for (const GoodsFieldInfo &f : goodsFields()) {
        if (f.field != GoodsField::Name && f.field != GoodsField::Disabled)
            setGoodsFieldText(r, f.field, text(columnOfField(f.field)));
    }
    return r;
}

void TGoodsInfoFrm::onCellChanged(int row, int)
{
    if (m_filling)
        return;
    m_changedRows.insert(row);
    // Setting the font changes the item, which fires cellChanged again; the flag set on the next
    // lines stops that from recursing. The bold name marks the row as edited until reload rebuilds
    // it.
    if (QTableWidgetItem *name = Grid->item(row, 0); name && !name->font().bold()) {
        QFont f = name->font();
        f.setBold(true);
        const QScopedValueRollback filling(m_filling, true);
        name->setFont(f);
    }
    updateStatus();
}

void TGoodsInfoFrm::applyFilter()
{
    const QString typed = edtFind->text().trimmed();
    const pinyin::Matcher matcher(typed);
    const QString category = cbCategory->currentText();
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const GoodsRecord rec = r < m_records.size() ? m_records[r] : GoodsRecord();
        bool show = true;
        // A row with an empty name, such as a newly added row, passes the text test. Otherwise a
        // code typed as part of a barcode matches, for example "6901" matches a barcode
        // "69012345", and so does a match on the pinyin keys.
        if (!typed.isEmpty() && !rec.name.isEmpty()) {
            bool byCode = false;
            for (const QString &code : rec.barcodes)
                byCode = byCode || code.contains(typed, Qt::CaseInsensitive);
            // The size check covers rows added since the last load, which have no keys.
            show = byCode || (r < m_keys.size() && matcher.matches(m_keys[r]));
        }
        if (show && category == noCategory)
            show = rec.category.isEmpty();
        else if (show && category != allCategories && !category.isEmpty())
            show = rec.category == category;
        if (show && !chkDisabled->isChecked())
            show = !rec.disabled;
        // A row being added or changed stays in sight.
        if (m_changedRows.contains(r))
            show = true;
        Grid->setRowHidden(r, !show);
    }
    updateStatus();
}

// The total counts m_records, which includes added rows not yet saved. For example, 500 goods, 12
// left by the filter and 2 edited rows give "共 500 个货品，显示 12 个；2 行已修改，未保存".
void TGoodsInfoFrm::updateStatus()
{
    int shown = 0;
    for (int r = 0; r < Grid->rowCount(); ++r)
        shown += Grid->isRowHidden(r) ? 0 : 1;
    QString text = QStringLiteral("共 %1 个货品，显示 %2 个").arg(m_records.size()).arg(shown);
    if (!m_changedRows.isEmpty())
        text += QStringLiteral("；%1 行已修改，未保存").arg(m_changedRows.size());
    StatusBar->showMessage(text);
}

// Appending an empty record keeps the new row aligned with m_records, so recordOfRow sees an empty
// id. Marking the row as edited keeps it visible under any filter and makes saveChanges consider
// it.
void TGoodsInfoFrm::addGoods()
{
    const int row = Grid->rowCount();
    m_records.append(GoodsRecord());
    Grid->setRowCount(row + 1);
    showRecord(row, GoodsRecord());
    m_changedRows.insert(row);
    Grid->setRowHidden(row, false);
    Grid->scrollToItem(Grid->item(row, 0));
    Grid->setCurrentCell(row, 0);
    Grid->setFocus();
    Grid->editItem(Grid->item(row, 0));
    updateStatus();
}

bool TGoodsInfoFrm::saveChanges()
{
    // The cell being edited: its editor losing the focus writes the text into the cell.
    if (QWidget *f = QApplication::focusWidget(); f && f != Grid && Grid->isAncestorOf(f))
        Grid->setFocus();
    // The function returns true when there is nothing to save, which lets label printing and done
    // go on.
    if (m_changedRows.isEmpty())
        return true;
    QList<int> rows = m_changedRows.values();
    // Sorting keeps the records in grid order, so problems are listed top to bottom.
    std::sort(rows.begin(), rows.end());
    QList<GoodsRecord> records;
    QList<int> recordRows;
    for (int row : rows) {
        const GoodsRecord r = recordOfRow(row);
        // A new row left empty is dropped, not refused.
        GoodsRecord empty;
        empty.disabled = r.disabled;
        if (r.id.isEmpty() && r == empty)
            continue;
        records << r;
        recordRows << row;
    }
    const QList<GoodsProblem> problems = checkGoodsRecords(session().AdoConn, records);
    if (!problems.isEmpty()) {
        QStringList lines;
        for (const GoodsProblem &p : problems) {
            // A problem's index refers to `records`, and recordRows maps it back to the grid row.
            // For example, with records from rows 3 and 7, index 1 is reported as "第8行".
            const int row = recordRows[p.index];
            lines << QStringLiteral("第%1行%2：%3")
                         .arg(row + 1)
                         .arg(records[p.index].name.isEmpty() ? QString() : QStringLiteral("（%1）").arg(records[p.index].name), p.text);
            if (QTableWidgetItem *item = Grid->item(row, 0))
                item->setBackground(QColor(255, 190, 190));
        }
        Grid->setCurrentCell(recordRows[problems.first().index], 0);
        ShowMessageBox(QStringLiteral("没有保存：\n") + lines.join(QLatin1Char('\n')), MessageKind::Information);
        return false;
    }
    try {
        // Per its header, this call checks again inside its transaction and throws UserError with
        // nothing written. A DbError is shown as a stop message instead.
        storeGoodsRecords(session(), records);
    } catch (const UserError &e) {
        ShowMessageBox(QStringLiteral("没有保存：\n") + e.message(), MessageKind::Information);
        return false;
    } catch (const DbError &e) {
        ShowMessageBox(QStringLiteral("没有保存：\n") + e.message(), MessageKind::Stop);
        return false;
    }
    const int current = Grid->currentRow();
    // reload sorts the rows by pinyin again. Only the row position is restored, so after
    // re-sorting it may hold a different goods.
    reload();
    if (current >= 0 && current < Grid->rowCount())
        Grid->setCurrentCell(current, 0);
    StatusBar->showMessage(QStringLiteral("已保存 %1 个货品").arg(records.size()));
    return true;
}

// The function takes the selected rows, or the current row when none is selected. Hidden rows and
// rows with an empty name cell are skipped. Names come from the cells in grid order.
QStringList TGoodsInfoFrm::selectedGoods() const
{
    QList<int> rows;
    for (const QModelIndex &i : Grid->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty() && Grid->currentRow() >= 0)
        rows << Grid->currentRow();
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (int r : rows) {
        if (!Grid->isRowHidden(r) && Grid->item(r, 0) && !Grid->item(r, 0)->text().isEmpty())
            names << Grid->item(r, 0)->text();
    }
    return names;
}

// Rows hidden by the filter are skipped, even when they are still part of the selection.
void TGoodsInfoFrm::toggleDisabled()
{
    QList<int> rows;
    for (const QModelIndex &i : Grid->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty() && Grid->currentRow() >= 0)
        rows << Grid->currentRow();
    for (int row : rows) {
        if (row >= m_records.size() || Grid->isRowHidden(row))
            continue;
        // The grid shows what is typed; the flag lives in the row's record until saved.
        GoodsRecord r = recordOfRow(row);
        r.disabled = !r.disabled;
        // The flag goes into m_records because the 停用 cell is read-only and recordOfRow reads the
        // flag from there. Toggling twice still leaves the row marked as edited.
        m_records[row].disabled = r.disabled;
        showRecord(row, r);
        m_changedRows.insert(row);
    }
    updateStatus();
}

bool TGoodsInfoFrm::importFile(const QString &path)
{
    // reload after an import would drop the unsaved edits, so the import is refused first.
    if (!m_changedRows.isEmpty()) {
        ShowMessageBox(QStringLiteral("有未保存的修改，请先保存再导入。"), MessageKind::Information);
        return false;
    }
    GoodsImportPlan plan = planGoodsImport(session(), readTableFile(path));
    if (!plan.ok()) {
        // At most previewLines problems are listed and the rest are counted. For example, 45
        // problems give 30 lines and "……另有 15 处".
        QStringList shown = plan.problems.mid(0, previewLines);
        if (plan.problems.size() > previewLines)
            shown << QStringLiteral("……另有 %1 处").arg(plan.problems.size() - previewLines);
        ShowMessageBox(QStringLiteral("文件有 %1 处错误，没有导入任何货品：\n").arg(plan.problems.size()) + shown.join(QLatin1Char('\n')),
                       MessageKind::Information);
        return false;
    }
    // When the plan is valid but has no records, every goods in the file equals what is stored.
    if (plan.records.isEmpty()) {
        ShowMessageBox(QStringLiteral("文件中的 %1 个货品与现有资料相同，没有要导入的修改。").arg(plan.unchanged),
                       MessageKind::Information);
        return false;
    }
    QStringList shown = plan.changes.mid(0, previewLines);
    if (plan.changes.size() > previewLines)
        shown << QStringLiteral("……另有 %1 处").arg(plan.changes.size() - previewLines);
    QString question = QStringLiteral("新货品 %1 个，修改 %2 个，不变 %3 个：\n").arg(plan.added).arg(plan.changed).arg(plan.unchanged)
                       + shown.join(QLatin1Char('\n'));
    if (!plan.ignoredColumns.isEmpty())
        question += QStringLiteral("\n忽略的列：") + plan.ignoredColumns.join(QStringLiteral("、"));
    question += QStringLiteral("\n\n导入这些修改吗？");
    // An answer of 1 is yes, as in done. Any other answer leaves the catalogue untouched.
    if (ShowMessageBox(question, MessageKind::YesNo, 2) != 1)
        return false;
    try {
        applyGoodsImport(session(), plan);
    } catch (const UserError &e) {
        ShowMessageBox(QStringLiteral("没有导入：\n") + e.message(), MessageKind::Information);
        return false;
    } catch (const DbError &e) {
        ShowMessageBox(QStringLiteral("没有导入：\n") + e.message(), MessageKind::Stop);
        return false;
    }
    reload();
    StatusBar->showMessage(QStringLiteral("已导入：新货品 %1 个，修改 %2 个").arg(plan.added).arg(plan.changed));
    return true;
}

bool TGoodsInfoFrm::exportFile(const QString &path)
{
    try {
        // An empty error text from writeTableFile means the file was written. Reading the rows may
        // throw DbError, which the catch below handles.
        const QString error = writeTableFile(path, goodsExportRows(session().AdoConn));
        if (!error.isEmpty()) {
            ShowMessageBox(error, MessageKind::Stop);
            return false;
        }
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return false;
    }
    StatusBar->showMessage(QStringLiteral("已导出到 %1").arg(path));
    return true;
}

void TGoodsInfoFrm::done(int result)
{
    if (!m_changedRows.isEmpty()) {
        const int answer = ShowMessageBox(QStringLiteral("货品资料已修改，是否保存？"), MessageKind::YesNoCancel);
        // An answer of 3 cancels and keeps the window open.
        if (answer == 3)
            return;
        // A refused save also keeps the window open. An answer of no falls through, and clearing
        // the set discards the edits.
        if (answer == 1 && !saveChanges())
            return;
        m_changedRows.clear();
    }
    // The column layout is saved on every close and restored by the constructor.
    SaveGridLayout(Grid, GoodsCatalogueCode);
    TRootFrm::done(result);
}

} // namespace velmora
