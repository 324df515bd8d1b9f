/*
 * Checks login against a fresh TestAccountSet per test, through LoginCheck::attempt and the
 * session's CurrentOperator. An empty operator table gets the super user, number 000, with a
 * hashed empty password and no rights rows, whether or not LoginOperatorNames ran first. The
 * attempts test drives one LoginCheck through a sequence of name and password pairs and compares
 * every reply: a third wrong password or an unknown name ends the check for all later attempts,
 * while an empty name is refused without counting. A plain-text stored password is accepted once
 * and rewritten as a hash, in its own row only.
 */
#include "security_fixture.h"

#include "security/operators.h"
#include "security/password_hash.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

using Attempts = QList<QPair<QString, QString>>;

class TestLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyTableGetsSuperUserWithEmptyPassword()
    {
        TestAccountSet set;
        // Called twice: the first call creates the super user row in the empty t_pwd, and the
        // second must find that row rather than add another, which the count of 1 below checks.
        QCOMPARE(LoginOperatorNames(), QStringList{QStringLiteral("超级用户")});
        QCOMPARE(LoginOperatorNames(), QStringList{QStringLiteral("超级用户")});
        QCOMPARE(set.count(QStringLiteral("t_pwd")), 1);
        // The super user takes number 000 and, as the next check shows, gets no rights rows.
        QCOMPARE(set.scalar(QStringLiteral("select userid from t_pwd")).toString(), QStringLiteral("000"));
        QCOMPARE(set.count(QStringLiteral("t_right")), 0);
        const QString stored = storedPassword(set, QStringLiteral("超级用户"));
        QVERIFY2(IsPasswordHash(stored), qPrintable(stored));

        LoginCheck login;
        // An empty QString must match the stored hash of the empty password.
        const LoginCheck::Result r = login.attempt(QStringLiteral("超级用户"), QString());
        QCOMPARE(r.outcome, LoginCheck::LoggedIn);
        QCOMPARE(set.session().CurrentOperator, QStringLiteral("超级用户"));
    }

    // The command-line tool logs in without filling a pick list first.
    void directLoginIntoEmptyTable()
    {
        TestAccountSet set;
        // No LoginOperatorNames call comes first here, so the attempt itself must create the super
        // user row before it checks the password.
        QCOMPARE(LoginCheck().attempt(QStringLiteral("超级用户"), QString()).outcome, LoginCheck::LoggedIn);
        QCOMPARE(set.count(QStringLiteral("t_pwd")), 1);
        QCOMPARE(set.session().CurrentOperator, QStringLiteral("超级用户"));
    }

    void attempts_data()
    {
        // Each row lists attempts in order, the message expected from each one (empty means logged
        // in) and the session operator left at the end.
        QTest::addColumn<Attempts>("attempts");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("operatorAfter");

        const QString wrong = QStringLiteral("密码错误,请重输或退出");
        const QString ended = QStringLiteral("您无权使用本系统，请与系统管理员联系！");
        const QString unknown = QStringLiteral("此用户不存在，您无权使用本系统，请与系统管理员联系！");
        const QString empty = QStringLiteral("用户名不能为空,请选择再重试!");
        const QString zs = QStringLiteral("张三");
        const QString pw = QStringLiteral("Pw 1");

        QTest::newRow("right at once") << Attempts{{zs, pw}} << QStringList{QString()} << zs;
        QTest::newRow("wrong twice then right") << Attempts{{zs, "x"}, {zs, "y"}, {zs, pw}} << QStringList{wrong, wrong, QString()} << zs;
        // After the third wrong password the check is over: the fourth attempt, though right, gets
        // the same ended message and nobody is logged in.
        QTest::newRow("third wrong ends") << Attempts{{zs, "x"}, {zs, "y"}, {zs, "z"}, {zs, pw}} << QStringList{wrong, wrong, ended, ended}
                                          << QString();
        // Passwords are compared case-sensitively and untrimmed, so this row and the next one
        // fail.
        QTest::newRow("letter case differs") << Attempts{{zs, "pW 1"}} << QStringList{wrong} << QString();
        QTest::newRow("trailing space") << Attempts{{zs, "Pw 1 "}} << QStringList{wrong} << QString();
        // The two empty-name attempts do not use up tries, so two wrong passwords still leave room
        // for the right one.
        QTest::newRow("empty name is not counted")
            << Attempts{{"", ""}, {"", ""}, {zs, "x"}, {zs, "y"}, {zs, pw}} << QStringList{empty, empty, wrong, wrong, QString()} << zs;
        // An unknown name ends the check at once; the right password for a known name afterwards
        // is refused as well.
        QTest::newRow("unknown name ends at once") << Attempts{{"王五", pw}, {zs, pw}} << QStringList{unknown, unknown} << QString();
        QTest::newRow("name is not trimmed") << Attempts{{" 张三", pw}} << QStringList{unknown} << QString();
    }

    void attempts()
    {
        QFETCH(Attempts, attempts);
        QFETCH(QStringList, messages);
        QFETCH(QString, operatorAfter);
        TestAccountSet set;
        AddOperator(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("Pw 1"));
        // One LoginCheck serves all attempts of a row, so the count of wrong tries and the ended
        // state carry from one attempt to the next.
        LoginCheck login;
        QStringList seen;
        for (const auto &[name, password] : attempts)
            seen << login.attempt(name, password).message;
        QCOMPARE(seen, messages);
        QCOMPARE(set.session().CurrentOperator, operatorAfter);
    }

    // A password kept in plain text by an older account set is accepted once and then kept as a hash.
    void legacyPlainTextPasswordIsReplacedByItsHash_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("text") << QVariant(QStringLiteral("Abc1")) << QStringLiteral("Abc1");
        QTest::newRow("empty") << QVariant(QString(QLatin1String(""))) << QString();
        QTest::newRow("null") << QVariant() << QString();
    }

    void legacyPlainTextPasswordIsReplacedByItsHash()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        TestAccountSet set;
        Query q(set.db(), QStringLiteral("insert into t_pwd(userid,username,userpass) values('000','超级用户',:p)"));
        // The null row binds SQL NULL, so the column holds no value at all rather than an empty
        // string.
        stored.isNull() ? q.bindNull(QStringLiteral("p")) : q.bind(QStringLiteral("p"), stored);
        q.exec();
        // A second operator with a plain password shows that only the row logged into is
        // rewritten.
        insertOperatorRow(set, QStringLiteral("001"), QStringLiteral("李四"), QStringLiteral("other"));

        // For the text row the lowercased password is wrong and must leave the plain text as it
        // was; the empty cases skip this because lowercasing changes nothing.
        if (!typed.isEmpty()) {
            QCOMPARE(LoginCheck().attempt(QStringLiteral("超级用户"), typed.toLower()).outcome, LoginCheck::WrongPassword);
            QCOMPARE(storedPassword(set, QStringLiteral("超级用户")), stored.toString());
        }
        // NULL and empty stored values both accept an empty typed password.
        QCOMPARE(LoginCheck().attempt(QStringLiteral("超级用户"), typed).outcome, LoginCheck::LoggedIn);
        const QString hash = storedPassword(set, QStringLiteral("超级用户"));
        QVERIFY2(IsPasswordHash(hash), qPrintable(hash));
        QVERIFY(VerifyPassword(hash, typed));
        QVERIFY(!VerifyPassword(hash, typed + QLatin1Char(' ')));
        // Only that operator's row changed.
        QCOMPARE(storedPassword(set, QStringLiteral("李四")), QStringLiteral("other"));
        // A second login succeeds against the freshly written hash.
        QCOMPARE(LoginCheck().attempt(QStringLiteral("超级用户"), typed).outcome, LoginCheck::LoggedIn);
    }
};

VELMORA_TEST(TestLogin)
#include "tst_login.moc"
