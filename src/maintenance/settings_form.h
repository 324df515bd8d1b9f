#pragma once

#include "app/root_window.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace velmora {

// 系统参数设置: 启用找零 (the cash-received and change panel of sales bills) and the automatic backup of the
// account set on closing the program, saved to config.ini, and the account set's 成本计算方法, stored in
// the account set itself. Saved only by 确定; a changed costing method is confirmed, then switched after a
// safety copy, with the wait window showing progress.
class TSysParamFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TSysParamFrm(QWidget *parent = nullptr);

    QCheckBox *chk = nullptr;
    QCheckBox *chkAutoBackup = nullptr;
    QCheckBox *chkScanNewLine = nullptr;
    QCheckBox *chkLowStock = nullptr;
    QComboBox *cbCosting = nullptr;
    QPushButton *btnOk = nullptr;

private:
    void save();
    bool saveCosting();
};

// 输入法设置: the input method document forms give their text fields. Switching input methods is left
// to the desktop on this platform; the chosen name is stored and shown. Saved only by 确定.
class TImeFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TImeFrm(QWidget *parent = nullptr);

    QComboBox *CBIme = nullptr;
    QPushButton *btnOk = nullptr;

    // The input-method frameworks installed for this program's toolkit, in the order the system lists them.
    static QStringList installedInputMethods();

private:
    void save();
};

} // namespace velmora
