#pragma once

#include "app/root_window.h"

class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolButton;

namespace velmora {

// 请选择账套: the account sets of config.ini; 确定 or a double click enters the current one. 退出 ends
// the program (exec() returns EndProgram), and so does an account set that cannot be initialised.
class TAccountFrm : public TRootFrm
{
    Q_OBJECT

public:
    enum Result { Entered = QDialog::Accepted, EndProgram = 2 };

    explicit TAccountFrm(QWidget *parent = nullptr);

    QTableWidget *Grid = nullptr; // column 0 fixed, 1 code, 2 display name
    QLabel *Panel1 = nullptr;
    QMenu *PopupMenu = nullptr;      // 改账套名称
    QToolButton *TBOk = nullptr;     // 确定(&K)
    QToolButton *TBQuit = nullptr;   // 退出(&Q)
    QToolButton *TBNew = nullptr;    // 新增(&S)
    QToolButton *TBSelect = nullptr; // 选择
    QToolButton *TBDelete = nullptr; // 删除(&D)

    // Every text Panel1 showed since the window opened, in order.
    const QStringList &panelHistory() const { return m_history; }

    static QString hintText();

public Q_SLOTS:
    void fillList();
    void enterAccountSet();
    void renameAccountSet();
    void newAccountSet();
    void selectAccountSetFile(const QString &file = QString());
    void deleteAccountSet();
    void quit();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString currentCode() const;
    void setPanel(const QString &text);
    QStringList m_history;
};

// 新建账套: 账套名称 is the new account set's code, 备注 its display name.
class TNewAccountFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TNewAccountFrm(QWidget *parent = nullptr);

    QLineEdit *edtName = nullptr;
    QLineEdit *edtRemark = nullptr;
    QToolButton *TBSave = nullptr;
    QToolButton *TBPrint = nullptr; // not offered here
    QToolButton *TBQuit = nullptr;

public Q_SLOTS:
    void save();
};

} // namespace velmora
