/*
 * Tests the login dialog TLoginFrm by driving its widgets directly: ComboBox1 takes the operator
 * name, Edit1 the password, suiButton1 confirms and suiButton2 cancels. Each test opens a fresh
 * TestAccountSet and may seed operators with EnsureSuperUser and AddOperator. It then sets up a
 * MessageBoxAnswerer before building the dialog, so every message box the dialog raises is
 * recorded for comparison. The checks read the dialog's result code, its visibility and attempt
 * counter, and the session's CurrentOperator, which a successful login sets.
 */
#include "test_support.h"
#include "ui_helpers.h"

#include "app/message_box_dialog.h"
#include "security/login_dialog.h"
#include "security/operators.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// One press of 确定 with a name and a password.
void tryLogin(TLoginFrm &login, const QString &name, const QString &password)
{
    // The editable text is set rather than picking an item, so names that are not in the list, or
    // are empty, can be tried too.
    login.ComboBox1->setEditText(name);
    login.Edit1->setText(password);
    login.suiButton1->click();
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no operator rows, the dialog offers only the super user, and an empty password lets
    // that user in without any message.
    void emptyOperatorTableOffersTheSuperUserWithEmptyPassword()
    {
        TestAccountSet set;
        MessageBoxAnswerer answers;
        TLoginFrm login;
        QCOMPARE(login.windowTitle(), QStringLiteral("登录窗口"));
        QCOMPARE(login.ComboBox1->count(), 1);
        QCOMPARE(login.ComboBox1->itemText(0), QStringLiteral("超级用户"));
        QCOMPARE(login.Edit1->echoMode(), QLineEdit::Password);
        login.show();
        tryLogin(login, QStringLiteral("超级用户"), QString());
        QCOMPARE(login.result(), int(TLoginFrm::LoggedIn));
        QCOMPARE(set.session().CurrentOperator, QStringLiteral("超级用户"));
        QVERIFY(answers.calls().isEmpty());
    }

    // The password attempts of one login window, as the messages and the window's result show them.
    void attempts_data()
    {
        // One row per sequence of passwords typed for the same operator, tried in order, with the
        // messages expected and the final result. loggedInAs is the expected CurrentOperator,
        // empty when the program ends.
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("loggedInAs");
        const QString wrong = QStringLiteral("密码错误,请重输或退出");
        const QString fatal = QStringLiteral("您无权使用本系统，请与系统管理员联系！");
        QTest::newRow("right at once") << QStringList{QStringLiteral("abc")} << QStringList{} << int(TLoginFrm::LoggedIn)
                                       << QStringLiteral("张三");
        // "ABC" is refused where "abc" is stored, so the password check is case-sensitive.
        QTest::newRow("wrong twice then right") << QStringList{QStringLiteral("x"), QStringLiteral("ABC"), QStringLiteral("abc")}
                                                << QStringList{wrong, wrong} << int(TLoginFrm::LoggedIn) << QStringLiteral("张三");
        // "abc " is refused, so passwords are not trimmed. The third failure shows the fatal text
        // instead of the retry text and ends with EndProgram.
        QTest::newRow("three wrong end the program") << QStringList{QStringLiteral("x"), QStringLiteral("abc "), QStringLiteral("y")}
                                                     << QStringList{wrong, wrong, fatal} << int(TLoginFrm::EndProgram) << QString();
    }

    void attempts()
    {
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, messages);
        QFETCH(int, result);
        QFETCH(QString, loggedInAs);
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        TLoginFrm login;
        login.show();
        // In the three-failure row, the dialog has already closed after the third click, and the
        // loop ends there.
        for (const QString &p : passwords)
            tryLogin(login, QStringLiteral("张三"), p);
        QCOMPARE(answers.texts(), messages);
        for (const MessageCall &c : answers.calls())
            QCOMPARE(c.kind, MessageKind::Information);
        QCOMPARE(login.result(), result);
        // The dialog is hidden whether it ended by logging in or by ending the program.
        QCOMPARE(login.isVisible(), false);
        QCOMPARE(set.session().CurrentOperator, loggedInAs);
    }

    void refusalsThatEndOrWait_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("result");
        QTest::newRow("unknown name ends at once")
            << QStringLiteral("李四") << QStringLiteral("此用户不存在，您无权使用本系统，请与系统管理员联系！")
            << int(TLoginFrm::EndProgram);
        // Names are looked up exactly as typed: a trailing space makes the stored operator
        // unknown.
        QTest::newRow("name with a trailing space is unknown")
            << QStringLiteral("张三 ") << QStringLiteral("此用户不存在，您无权使用本系统，请与系统管理员联系！")
            << int(TLoginFrm::EndProgram);
        // A result of -1 marks the case where the dialog must stay open, so no result is compared.
        QTest::newRow("empty name keeps waiting") << QString() << QStringLiteral("用户名不能为空,请选择再重试!") << -1;
    }

    void refusalsThatEndOrWait()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, result);
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        TLoginFrm login;
        login.show();
        tryLogin(login, name, QStringLiteral("abc"));
        QCOMPARE(answers.texts(), QStringList{message});
        if (result < 0) {
            QVERIFY(login.isVisible());
            // The attempt counter stays at 1 after an empty name, so that refusal does not use up
            // an attempt. Compare with the value 2 after one wrong password in the Return test.
            QCOMPARE(login.loginAttempt(), 1);
        } else {
            QCOMPARE(login.result(), result);
        }
    }

    void cancelEndsAtStartUpButNotOnRelogin_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::newRow("start-up") << int(TLoginFrm::StartUp) << int(TLoginFrm::EndProgram);
        QTest::newRow("relogin") << int(TLoginFrm::Relogin) << int(TLoginFrm::Cancelled);
    }

    void cancelEndsAtStartUpButNotOnRelogin()
    {
        QFETCH(int, mode);
        QFETCH(int, result);
        TestAccountSet set;
        // The operator is preset so the test can show that cancelling never changes it.
        set.session().CurrentOperator = QStringLiteral("张三");
        TLoginFrm login{TLoginFrm::Mode(mode)};
        login.show();
        login.suiButton2->click();
        QCOMPARE(login.result(), result);
        QCOMPARE(set.session().CurrentOperator, QStringLiteral("张三"));
    }

    void enterInThePasswordBoxLogsInOnce()
    {
        TestAccountSet set;
        EnsureSuperUser();
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("abc"));
        MessageBoxAnswerer answers;
        TLoginFrm login;
        login.show();
        // The window must be active before key clicks, or the Return press would not reach the
        // focused password box.
        QVERIFY(QTest::qWaitForWindowActive(&login));
        login.ComboBox1->setEditText(QStringLiteral("张三"));
        login.Edit1->setFocus();
        login.Edit1->setText(QStringLiteral("x"));
        QTest::keyClick(login.Edit1, Qt::Key_Return);
        // One wrong attempt, not two.
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("密码错误,请重输或退出")});
        QCOMPARE(login.loginAttempt(), 2);
        // After a wrong password, focus returns to the password box for the next try.
        QCOMPARE(QApplication::focusWidget(), login.Edit1);
        login.Edit1->setText(QStringLiteral("abc"));
        QTest::keyClick(login.Edit1, Qt::Key_Return);
        QCOMPARE(login.result(), int(TLoginFrm::LoggedIn));
    }

    void altF4AndEscapeDoNotCloseTheLogin()
    {
        TestAccountSet set;
        TLoginFrm login;
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        // close() returning false shows the dialog refuses close requests, which is what Alt+F4
        // sends. Escape, which would normally reject a QDialog, leaves it shown as well.
        QCOMPARE(login.close(), false);
        QTest::keyClick(&login, Qt::Key_Escape);
        QVERIFY(login.isVisible());
    }
};

VELMORA_TEST(TestLogin)
#include "tst_login.moc"
