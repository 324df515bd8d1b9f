#pragma once

#include "app/root_window.h"
#include "data/pinyin.h"
#include "documents/goods_catalogue.h"

#include <QSet>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace velmora {

// 货品资料: every goods with its record in one grid, edited in place. The filter finds goods by name,
// pinyin initials or barcode and by category; 新增 adds a row for a new name; 停用 hides a goods from the
// pick lists (the grid keeps it, greyed); 保存 stores every changed row in one transaction, or none when
// one is refused (the refused rows are marked); 导入 shows what a file would change before it is applied.
class TGoodsInfoFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TGoodsInfoFrm(QWidget *parent = nullptr);

    QToolBar *toolBar = nullptr;
    QToolButton *TBAdd = nullptr;
    QToolButton *TBSave = nullptr;
    QToolButton *TBDisable = nullptr;
    QToolButton *TBImport = nullptr;
    QToolButton *TBExport = nullptr;
    QToolButton *TBLabels = nullptr;
    QToolButton *TBQuit = nullptr;
    QLineEdit *edtFind = nullptr;
    QComboBox *cbCategory = nullptr;
    QCheckBox *chkDisabled = nullptr;
    QTableWidget *Grid = nullptr;

    // The grid's columns: 品名, 类别, then the record's fields after the name.
    static int columnOfField(GoodsField field);
    static constexpr int CategoryColumn = 1;

    void reload();
    void applyFilter();
    void addGoods();
    // Stores the changed rows; false when nothing could be stored (the reason was shown).
    bool saveChanges();
    void toggleDisabled();
    // The import of a file: preview, question, apply. False when nothing was applied.
    bool importFile(const QString &path);
    bool exportFile(const QString &path);
    // The goods of the selected rows (or the current one), by name.
    QStringList selectedGoods() const;
    bool hasChanges() const { return !m_changedRows.isEmpty(); }

protected:
    void done(int result) override;

private:
    GoodsRecord recordOfRow(int row) const;
    void showRecord(int row, const GoodsRecord &r);
    void onCellChanged(int row, int column);
    void updateStatus();

    QList<GoodsRecord> m_records;     // by row, as loaded or saved
    QList<pinyin::SearchKeys> m_keys; // of the loaded names, for the filter
    QSet<int> m_changedRows;
    bool m_filling = false;
};

} // namespace velmora
