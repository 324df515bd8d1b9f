/*
 * Checks that each user-facing message of the login, operator, password, rights, main and account
 * windows appears with its exact text and kind. A hash of named scenarios builds one window and
 * pokes it until it raises a message. The data table of everyMessageAsWritten uses the same names
 * as row tags, so a row and its scenario are joined only by that string. A MessageBoxAnswerer
 * records each box shown while it lives, and a separate test shows how runShowingErrors turns
 * exceptions thrown from handlers into one such box.
 */
#include "test_support.h"
#include "ui_helpers.h"

#include "app/account_dialog.h"
#include "app/account_sets.h"
#include "app/main_window.h"
#include "app/message_box_dialog.h"
#include "security/login_dialog.h"
#include "security/operators.h"
#include "security/operators_form.h"
#include "security/password_dialog.h"
#include "security/rights_form.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

using Scenario = std::function<void(MessageBoxAnswerer &)>;

// Each scenario drives one window to one message; the table below holds the text it must show.
QHash<QString, Scenario> scenarios()
{
    // Built anew on each call; the answerer parameter is only used by the scenario that must queue
    // a button before the box appears.
    QHash<QString, Scenario> s;
    s.insert(QStringLiteral("login empty name"), [](MessageBoxAnswerer &) {
        TLoginFrm w;
        w.ComboBox1->setEditText(QString());
        w.suiButton1->click();
    });
    s.insert(QStringLiteral("login unknown name"), [](MessageBoxAnswerer &) {
        TLoginFrm w;
        w.ComboBox1->setEditText(QStringLiteral("无名氏"));
        w.suiButton1->click();
    });
    s.insert(QStringLiteral("login wrong password"), [](MessageBoxAnswerer &) {
        TLoginFrm w;
        w.Edit1->setText(QStringLiteral("x"));
        w.suiButton1->click();
    });
    s.insert(QStringLiteral("operator fields empty"), [](MessageBoxAnswerer &) {
        TNewOperFrm w(TNewOperFrm::New);
        w.Edit1->setText(QStringLiteral("1"));
        w.btnOk->click();
    });
    s.insert(QStringLiteral("operator number 0 taken"), [](MessageBoxAnswerer &) {
        TNewOperFrm w(TNewOperFrm::New);
        w.Edit1->setText(QStringLiteral("0"));
        w.Edit2->setText(QStringLiteral("Tom"));
        w.Edit3->setText(QStringLiteral("pw"));
        w.btnOk->click();
    });
    s.insert(QStringLiteral("operator modify super user"), [](MessageBoxAnswerer &) {
        TOperinfoFrm w;
        w.DBGrid1->setCurrentCell(0, 0);
        w.TBModify->click();
    });
    s.insert(QStringLiteral("operator delete super user"), [](MessageBoxAnswerer &) {
        TOperinfoFrm w;
        w.DBGrid1->setCurrentCell(0, 0);
        w.TBDelete->click();
    });
    s.insert(QStringLiteral("operator modified"), [](MessageBoxAnswerer &) {
        // Writes operator 001 straight into t_pwd through the session connection, so the
        // Modify-mode dialog edits a row that exists.
        Query(session().AdoConn, QStringLiteral("insert into t_pwd(userid,username,userpass) values('001','Tom','pw')")).exec();
        TNewOperFrm w(TNewOperFrm::Modify, OperatorRow{QStringLiteral("001"), QStringLiteral("Tom")});
        w.Edit2->setText(QStringLiteral("Tim"));
        w.btnOk->click();
    });
    s.insert(QStringLiteral("password old wrong"), [](MessageBoxAnswerer &) {
        TChangePassFrm w(QStringLiteral("超级用户"));
        w.Edit2->setText(QStringLiteral("x"));
        w.BTNext->click();
    });
    s.insert(QStringLiteral("password saved"), [](MessageBoxAnswerer &) {
        TChangePassFrm w(QStringLiteral("超级用户"));
        // Edit2 stays empty for both clicks: the first passes the old-password step and the second
        // saves the equally empty new pair.
        w.BTNext->click();
        w.BTNext->click();
    });
    s.insert(QStringLiteral("rights without operators"), [](MessageBoxAnswerer &) {
        TF_Right w;
        w.CmdAdd->click();
    });
    s.insert(QStringLiteral("main window quit"), [](MessageBoxAnswerer &a) {
        TMainFrm w;
        // Button 2 is queued before close() so the question close() raises gets an answer instead
        // of blocking the test.
        a.queueButton(2);
        w.close();
    });
    s.insert(QStringLiteral("account empty list"), [](MessageBoxAnswerer &) {
        QTemporaryDir dir;
        const QString keep = session().AppDir;
        // Points AppDir at a fresh empty directory while the window is built and clicked, then
        // puts the old value back so later rows keep the test account set's directory.
        session().AppDir = dir.path() + QLatin1Char('/');
        TAccountFrm w;
        w.TBOk->click();
        session().AppDir = keep;
    });
    s.insert(QStringLiteral("account rename prompt"), [](MessageBoxAnswerer &) {
        // Creates a SQLite account set in the current AppDir so the window has one to rename;
        // renameAccountSet is called directly rather than through a button.
        createSqliteAccountSet(session().AppDir, QStringLiteral("009"), QStringLiteral("九号"));
        TAccountFrm w;
        w.renameAccountSet();
    });
    s.insert(QStringLiteral("new account set without name"), [](MessageBoxAnswerer &) {
        TNewAccountFrm w;
        w.save();
    });
    return s;
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An error thrown out of an event handler is shown, and the delivery ends as not handled, instead of
    // ending the program.
    void errorsOutOfEventHandlersAreShown_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // The thrown column picks the exception in the handler below: 0 is DbError, 1 is UserError
        // and anything else is std::bad_alloc; only the UserError row expects the Information
        // kind.
        QTest::newRow("database error") << 0 << QStringLiteral("database disk image is malformed") << int(MessageKind::Stop);
        QTest::newRow("refusal") << 1 << QStringLiteral("账套文件已损坏，不能保存") << int(MessageKind::Information);
        QTest::newRow("other failure") << 2 << QStringLiteral("std::bad_alloc") << int(MessageKind::Stop);
    }
    void errorsOutOfEventHandlersAreShown()
    {
        QFETCH(int, thrown);
        QFETCH(QString, text);
        QFETCH(int, kind);
        MessageBoxAnswerer answers;
        const bool handled = runShowingErrors([&]() -> bool {
            switch (thrown) {
            case 0: throw DbError(text);
            case 1: throw UserError(text);
            default: throw std::bad_alloc();
            }
        });
        // The handler never returns, so runShowingErrors reports the delivery as not handled.
        QVERIFY(!handled);
        QCOMPARE(answers.calls().size(), 1);
        QCOMPARE(answers.lastText(), text);
        QCOMPARE(int(answers.calls().first().kind), kind);
        // A handler that returns normally passes its true through and adds no box, so the count
        // stays at one.
        QVERIFY(runShowingErrors([] { return true; }));
        QCOMPARE(answers.calls().size(), 1);
    }

    void everyMessageAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // Each row's tag is also the key looked up in scenarios(), so renaming one side without
        // the other makes the row fail at the QVERIFY in everyMessageAsWritten.
        auto row = [](const char *scenario, const char *text, int kind) { QTest::newRow(scenario) << QString::fromUtf8(text) << kind; };
        row("login empty name", "用户名不能为空,请选择再重试!", 1);
        row("login unknown name", "此用户不存在，您无权使用本系统，请与系统管理员联系！", 1);
        row("login wrong password", "密码错误,请重输或退出", 1);
        row("operator fields empty", "操作员编号、姓名、密码均不能为空！", 1);
        row("operator number 0 taken", "此操作编号或姓名已存在！", 1);
        row("operator modify super user", "不能修改超级用户信息！", 1);
        row("operator delete super user", "不能删除超级用户！", 1);
        row("operator modified", "数据修改成功", 1);
        row("password old wrong", "操作员密码错误,请重新输入!", 1);
        row("password saved", "新密码已经保存。谢谢！", 1);
        row("rights without operators", "没有用户，不能授权！", 1);
        row("main window quit", "真的退出吗？", 5);
        row("account empty list", "不能选择空账套，请新建或选择其他非空账套！", 1);
        row("account rename prompt", "请输入账套名称:", -1);
        row("new account set without name", "请输入账套名称！", 1);
    }

    void everyMessageAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        TestAccountSet set;
        EnsureSuperUser();
        // QHash::value gives an empty std::function for an unknown tag, which the next check turns
        // into a failure instead of a call on nothing.
        const Scenario run = scenarios().value(QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(run);
        MessageBoxAnswerer answers;
        run(answers);
        QVERIFY(!answers.calls().isEmpty());
        // Only the first recorded box is compared; any boxes a scenario raises after it are not
        // checked.
        QCOMPARE(answers.calls().constFirst().text, text);
        QCOMPARE(answers.calls().constFirst().kind, MessageKind(kind));
    }
};

VELMORA_TEST(TestMessages)
#include "tst_messages.moc"
