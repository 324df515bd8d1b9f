#pragma once

#include <QHash>
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace velmora {

// The application's main window: menus, the two-row tool bar and the status bar. Every business command
// goes through OpenBrowser / OpenFunctionForm; system commands open their windows directly. Commands
// whose window is not installed are disabled with a tool tip.
class TMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    struct Command;

    explicit TMainFrm(QWidget *parent = nullptr);

    // The command of an action name (atIn, ATRight, ATReLogin, ...), or nullptr.
    QAction *action(const QString &name) const { return m_actions.value(name); }
    // Status panels 0 to 5.
    QLabel *statusPanel(int index) const;
    QToolBar *toolBarRow(int row) const { return row == 0 ? m_row1 : m_row2; }
    QMenu *dataMenu() const { return m_dataMenu; }

    // The login procedure (start of work and 重新登录). At start-up, 取消 and the fatal refusals end the
    // program; on 重新登录, 取消 keeps the operator who is logged in. False when the program ends.
    bool runLogin(bool startUp);
    // Operator panel and the commands only the super user may use.
    void applyOperator();
    // The account-set panel.
    void applyAccountSet();

    // Ends the program without the closing question (a fatal refusal, 退出 of the account dialog).
    void endProgram();
    bool programEnded() const { return m_ended; }

    // Opens the user guide in the program's help window; false when it cannot be found.
    bool ShowHelp();
    QString helpFile() const;

    static QString applicationTitle();
    static QString versionText();
    static QString notInstalledTip();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildCommands();
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    QAction *makeAction(const Command &command);
    void runCommand(const Command &command);
    void updateCommandStates();
    void showAbout();
    // What 关于 shows: the version and the data folder.
    QString aboutText() const;

    QHash<QString, QAction *> m_actions;
    QHash<QString, bool> m_installed;
    QList<QLabel *> m_panels;
    QToolBar *m_row1 = nullptr;
    QToolBar *m_row2 = nullptr;
    QMenu *m_dataMenu = nullptr;
    bool m_superUser = false;
    bool m_ended = false;
};

} // namespace velmora
