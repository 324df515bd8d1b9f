/*
 * Tests the operator commands AddOperator, ModifyOperator, DeleteOperator and PasswordChange,
 * together with the t_right rows they create, move or remove. Each test builds a fresh
 * TestAccountSet, calls EnsureSuperUser, seeds operators with insertOperatorRow and, where rights
 * matter, runs CreateDefaultRights inside a committed Transaction. refusalOf turns a UserError
 * into its text so that data rows can name the expected refusal. operatorTable lists t_pwd as
 * sorted "userid name" lines so that whole tables can be compared before and after a command.
 * Refused commands must leave both tables untouched, and a command whose statement fails must roll
 * back completely.
 */
#include "security_fixture.h"

#include "security/operators.h"
#include "security/password_hash.h"
#include "security/rights.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs an operator command and returns the refusal it gave, or an empty text.
template <typename F>
QString refusalOf(F &&command)
{
    // Only UserError is caught; a DbError or any other exception passes on to the caller, which
    // commandsAreAllOrNothing relies on.
    try {
        command();
    } catch (const UserError &e) {
        return e.message();
    }
    // No refusal: the command went through.
    return QString();
}

QStringList operatorTable(TestAccountSet &set)
{
    QStringList rows;
    // Sorted by userid so that the whole table compares as a list before and after a command, each
    // row like "001 张三".
    Query q(set.db(), QStringLiteral("select userid, username from t_pwd order by userid"));
    q.exec();
    while (q.next())
        rows << q.text(QStringLiteral("userid")) + QLatin1Char(' ') + q.text(QStringLiteral("username"));
    return rows;
}

} // namespace

class TestOperators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addOperator_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("userid");

        // Rows give the typed number, name and password, the expected refusal (empty when
        // accepted) and the userid the new row should get.
        const QString taken = QStringLiteral("此操作编号或姓名已存在！");
        const QString required = QStringLiteral("操作员编号、姓名、密码均不能为空！");
        const QString digits = QStringLiteral("操作员编号只能是1到3位数字！");
        // Number, name and password are trimmed, and the number is padded to three digits: " 5"
        // becomes "005".
        QTest::newRow("number 5, name with spaces") << " 5"
                                                    << " 张三 "
                                                    << " pw " << QString() << "005";
        QTest::newRow("three digits") << "123"
                                      << "张三"
                                      << "pw" << QString() << "123";
        // "0" pads to "000", the super user's number, so it counts as taken.
        QTest::newRow("number 0 is the super user's") << "0"
                                                      << "张三"
                                                      << "pw" << taken << QString();
        // "01" pads to "001", which the operator seeded in addOperator already holds.
        QTest::newRow("number of another operator") << "01"
                                                    << "张三"
                                                    << "pw" << taken << QString();
        QTest::newRow("name of another operator") << "7"
                                                  << "王五"
                                                  << "pw" << taken << QString();
        // The trailing space is trimmed before the name is compared with the super user's.
        QTest::newRow("super user's name") << "7"
                                           << "超级用户 "
                                           << "pw" << taken << QString();
        QTest::newRow("blank name") << "7"
                                    << "  "
                                    << "pw" << required << QString();
        QTest::newRow("blank password") << "7"
                                        << "张三"
                                        << "  " << required << QString();
        // An empty number gets the required refusal, not the digits one, so emptiness is checked
        // before the digit rule.
        QTest::newRow("no number") << ""
                                   << "张三"
                                   << "pw" << required << QString();
        QTest::newRow("four digits") << "1234"
                                     << "张三"
                                     << "pw" << digits << QString();
        QTest::newRow("not a number") << "1a"
                                      << "张三"
                                      << "pw" << digits << QString();
    }

    void addOperator()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        QFETCH(QString, userid);
        TestAccountSet set;
        EnsureSuperUser();
        // The seeded operator gets no rights rows, so t_right starts empty and any rows found
        // later belong to the new operator.
        insertOperatorRow(set, QStringLiteral("001"), QStringLiteral("王五"), QStringLiteral("x"));
        const QStringList before = operatorTable(set);

        QCOMPARE(refusalOf([&] { AddOperator(number, name, password); }), refusal);
        if (!refusal.isEmpty()) {
            // A refused add writes nothing: neither an operator row nor any rights rows.
            QCOMPARE(operatorTable(set), before);
            QCOMPARE(set.count(QStringLiteral("t_right")), 0);
            return;
        }
        // The new row sorts last because 005 and 123 both come after 001.
        QCOMPARE(operatorTable(set), before + QStringList{userid + QStringLiteral(" 张三")});
        // Exactly the default rights rows are written, all of them under the new name.
        QCOMPARE(rightsRows(set, QStringLiteral("张三")), int(DefaultRightRows().size()));
        QCOMPARE(set.count(QStringLiteral("t_right")), int(DefaultRightRows().size()));
        const QString stored = storedPassword(set, QStringLiteral("张三"));
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(VerifyPassword(stored, QStringLiteral("pw")));
        // A new operator opens every module and may add, change, delete and look up, but sees no cost prices.
        for (int kind = RightAdd; kind <= RightQuery; ++kind)
            QVERIFY(HasRight(set.db(), QStringLiteral("张三"), 2001, kind));
        QVERIFY(HasRight(set.db(), QStringLiteral("张三"), 3002, RightOpen));
        QVERIFY(!HasRight(set.db(), QStringLiteral("张三"), 2002, RightCostPrice));
    }

    // Rights rows a removed operator left under a name never pass to a new operator of that name.
    void newOperatorDoesNotInheritLeftOverRights()
    {
        TestAccountSet set;
        EnsureSuperUser();
        // A leftover row under the name, with all eight digits set, so it would grant the cost
        // price if it were kept.
        set.db().exec(QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                     "values('赵六',2002,'002003','0','销售出库单','11111111','2003')"));
        AddOperator(QStringLiteral("6"), QStringLiteral("赵六"), QStringLiteral("pw"));
        // The count equals the defaults alone, so the leftover row does not survive next to them.
        QCOMPARE(rightsRows(set, QStringLiteral("赵六")), int(DefaultRightRows().size()));
        QVERIFY(!HasRight(set.db(), QStringLiteral("赵六"), 2002, RightCostPrice));
    }

    void superUserIsRecognisedByTrimmedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("modifyRefusal");
        QTest::addColumn<QString>("deleteRefusal");
        QTest::newRow("super user") << "超级用户"
                                    << "不能修改超级用户信息！"
                                    << "不能删除超级用户！";
        // Trailing spaces are trimmed before comparing, so this is still the super user.
        QTest::newRow("trailing spaces") << "超级用户  "
                                         << "不能修改超级用户信息！"
                                         << "不能删除超级用户！";
        // The comparison after trimming is exact, so a name that only starts with the super user's
        // is an ordinary one.
        QTest::newRow("longer name") << "超级用户甲" << QString() << QString();
        QTest::newRow("ordinary") << "张三" << QString() << QString();
    }

    void superUserIsRecognisedByTrimmedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, modifyRefusal);
        QFETCH(QString, deleteRefusal);
        // Both return an empty text when the command is allowed.
        QCOMPARE(ModifyRefusal(name), modifyRefusal);
        QCOMPARE(DeleteRefusal(name), deleteRefusal);
    }

    void modifyOperator_data()
    {
        QTest::addColumn<QString>("userid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("table");

        // The table as modifyOperator seeds it, which every refused rename must leave as it is.
        const QStringList unchanged{"000 超级用户", "001 张三", "002 李四"};
        // The new name is trimmed before it is stored.
        QTest::newRow("rename") << "001"
                                << " 张三丰 " << QString() << QStringList{"000 超级用户", "001 张三丰", "002 李四"};
        // Keeping one's own name does not count as a clash with an existing name.
        QTest::newRow("same name") << "001"
                                   << "张三" << QString() << unchanged;
        QTest::newRow("empty name") << "001"
                                    << "  "
                                    << "操作员姓名不能为空！" << unchanged;
        // The trailing space is trimmed, so this name clashes with operator 002.
        QTest::newRow("another operator's name") << "001"
                                                 << "李四 "
                                                 << "此操作员姓名已存在！" << unchanged;
        QTest::newRow("super user's name") << "001"
                                           << "超级用户"
                                           << "此操作员姓名已存在！" << unchanged;
        QTest::newRow("the super user") << "000"
                                        << "老板"
                                        << "不能修改超级用户信息！" << unchanged;
        QTest::newRow("unknown number") << "009"
                                        << "老板"
                                        << "此操作员不存在！" << unchanged;
    }

    void modifyOperator()
    {
        QFETCH(QString, userid);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QFETCH(QStringList, table);
        TestAccountSet set;
        EnsureSuperUser();
        // Seeds 001 and 002, each with the default rights created in its own committed
        // transaction.
        for (const QString &n : {QStringLiteral("张三"), QStringLiteral("李四")}) {
            insertOperatorRow(set, n == QStringLiteral("张三") ? QStringLiteral("001") : QStringLiteral("002"), n, QStringLiteral("pw"));
            Transaction t(set.db());
            CreateDefaultRights(n);
            t.commit();
        }
        // Marks one of 张三's rows with eight zeros so that the checks below can tell whether his
        // own rows follow him to the new name.
        set.db().exec(QStringLiteral("update t_right set priority='00000000' where empid='张三' and billtype=3002"));
        // Rows an older version left under the new name must not mix with the renamed operator's.
        set.db().exec(QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                     "values('张三丰',3002,'003002','1','债权一览表','11111111','3002')"));

        // std::nullopt leaves the password alone, as the plain "pw" checked at the end shows.
        QCOMPARE(refusalOf([&] { ModifyOperator(userid, name, std::nullopt); }), refusal);
        QCOMPARE(operatorTable(set), table);
        // Row 1 of the expected table is the 001 operator; mid(4) drops the number and the space,
        // so "001 张三丰" gives "张三丰".
        const QString owner = table.at(1).mid(4);
        // The owner has exactly the default rows, with the marked priority, so after a rename the
        // stray row under the new name is gone and the old rows have moved over.
        QCOMPARE(rightsRows(set, owner), int(DefaultRightRows().size()));
        QCOMPARE(storedPriority(set, owner, 3002), QStringLiteral("00000000"));
        QCOMPARE(rightsRows(set, QStringLiteral("李四")), int(DefaultRightRows().size()));
        // Two default sets plus the stray row, which survives only when no rename took place: with
        // N default rows, a rename leaves 2N and a refusal leaves 2N+1.
        QCOMPARE(set.count(QStringLiteral("t_right")), int(DefaultRightRows().size()) * 2 + (owner == QStringLiteral("张三丰") ? 0 : 1));
        QCOMPARE(storedPassword(set, owner), QStringLiteral("pw"));
    }

    void modifyStoresTheTrimmedPasswordHashed()
    {
        TestAccountSet set;
        EnsureSuperUser();
        insertOperatorRow(set, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("old"));
        // The password is trimmed before hashing, so "New1" verifies.
        ModifyOperator(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral(" New1 "));
        const QString stored = storedPassword(set, QStringLiteral("张三"));
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(VerifyPassword(stored, QStringLiteral("New1")));
    }

    void deleteOperator_data()
    {
        QTest::addColumn<QString>("userid");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<int>("rightsLeft");
        // rightsLeft: deleting 001 removes its rights rows and leaves only 李四's N rows, while a
        // refusal keeps both sets, 2N.
        QTest::newRow("ordinary operator") << "001" << QString() << QStringList{"000 超级用户", "002 李四"}
                                           << int(DefaultRightRows().size());
        QTest::newRow("the super user") << "000"
                                        << "不能删除超级用户！" << QStringList{"000 超级用户", "001 张三", "002 李四"}
                                        << 2 * int(DefaultRightRows().size());
        QTest::newRow("unknown number") << "003"
                                        << "此操作员不存在！" << QStringList{"000 超级用户", "001 张三", "002 李四"}
                                        << 2 * int(DefaultRightRows().size());
    }

    void deleteOperator()
    {
        QFETCH(QString, userid);
        QFETCH(QString, refusal);
        QFETCH(QStringList, table);
        QFETCH(int, rightsLeft);
        TestAccountSet set;
        EnsureSuperUser();
        insertOperatorRow(set, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("pw"));
        insertOperatorRow(set, QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("pw"));
        {
            // Both rights sets are created in one committed transaction before the command runs.
            Transaction t(set.db());
            CreateDefaultRights(QStringLiteral("张三"));
            CreateDefaultRights(QStringLiteral("李四"));
            t.commit();
        }
        QCOMPARE(refusalOf([&] { DeleteOperator(userid); }), refusal);
        QCOMPARE(operatorTable(set), table);
        QCOMPARE(set.count(QStringLiteral("t_right")), rightsLeft);
        QCOMPARE(rightsRows(set, QStringLiteral("李四")), int(DefaultRightRows().size()));
        // Whether refused or carried out, the command leaves no transaction open.
        QVERIFY(!set.db().inTransaction());
    }

    // A command that fails half-way leaves operators and rights as they were.
    void commandsAreAllOrNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        // Each row picks a command, plus the table and statement kind handed to refuseStatements,
        // so that the command fails partway through.
        QTest::newRow("add: rights rows refused") << "add"
                                                  << "t_right"
                                                  << "insert";
        QTest::newRow("rename: operator row refused") << "rename"
                                                      << "t_pwd"
                                                      << "update";
        QTest::newRow("delete: operator row refused") << "delete"
                                                      << "t_pwd"
                                                      << "delete";
    }

    void commandsAreAllOrNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, table);
        QFETCH(QString, event);
        TestAccountSet set;
        EnsureSuperUser();
        insertOperatorRow(set, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("pw"));
        {
            Transaction t(set.db());
            CreateDefaultRights(QStringLiteral("张三"));
            t.commit();
        }
        const QStringList before = operatorTable(set);
        // Called after the seeding and the snapshot, so only the command below runs under it.
        refuseStatements(set, table, event);

        bool failed = false;
        // Only DbError is caught here; a UserError would escape and fail the test.
        try {
            if (command == QLatin1String("add"))
                AddOperator(QStringLiteral("2"), QStringLiteral("李四"), QStringLiteral("pw"));
            else if (command == QLatin1String("rename"))
                ModifyOperator(QStringLiteral("001"), QStringLiteral("张三丰"), std::nullopt);
            else
                DeleteOperator(QStringLiteral("001"));
        } catch (const DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        // The failed command leaves no transaction open, and both tables match what they held
        // before.
        QVERIFY(!set.db().inTransaction());
        QCOMPARE(operatorTable(set), before);
        QCOMPARE(rightsRows(set, QStringLiteral("张三")), int(DefaultRightRows().size()));
        QCOMPARE(set.count(QStringLiteral("t_right")), int(DefaultRightRows().size()));
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("storedHashed");
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<QString>("newTyped");
        QTest::addColumn<QString>("confirmTyped");
        // messages holds the replies of checkOldPassword and then of save; loginWith is the
        // password the stored value must accept afterwards.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("loginWith");

        const QString saved = QStringLiteral("新密码已经保存。谢谢！");
        const QString oldWrong = QStringLiteral("操作员密码错误,请重新输入!");
        const QString differ = QStringLiteral("两次输入的密码不同，不能保存！");
        QTest::newRow("saved") << "Pw" << true << "Pw"
                               << "new1"
                               << "new1" << QStringList{QString(), saved} << "new1";
        // The old password is compared case-sensitively; once it has failed, save gives the same
        // refusal and the old password stays.
        QTest::newRow("old password in other case") << "Pw" << false << "pw"
                                                    << "new1"
                                                    << "new1" << QStringList{oldWrong, oldWrong} << "Pw";
        QTest::newRow("confirmation differs") << "Pw" << false << "Pw"
                                              << "new1"
                                              << "new2" << QStringList{QString(), differ} << "Pw";
        // New password and confirmation are compared trimmed (" ab" and "ab " both give "ab"), but
        // the untrimmed first one is stored, so only " ab" logs in.
        QTest::newRow("compared trimmed, stored as typed") << "Pw" << true << "Pw"
                                                           << " ab"
                                                           << "ab " << QStringList{QString(), saved} << " ab";
        // Two empty passwords are accepted and stored.
        QTest::newRow("two empty passwords") << "Pw" << false << "Pw"
                                             << ""
                                             << "" << QStringList{QString(), saved} << "";
        // A plain-text stored password is checked as typed and replaced by a hash of the new one.
        QTest::newRow("plain-text old password") << "old" << false << "old"
                                                 << "new1"
                                                 << "new1" << QStringList{QString(), saved} << "new1";
    }

    void changePassword()
    {
        QFETCH(QString, stored);
        QFETCH(bool, storedHashed);
        QFETCH(QString, oldTyped);
        QFETCH(QString, newTyped);
        QFETCH(QString, confirmTyped);
        QFETCH(QStringList, messages);
        QFETCH(QString, loginWith);
        TestAccountSet set;
        EnsureSuperUser();
        // storedHashed decides whether the row holds a hash or the plain text, so both forms of
        // stored password are covered.
        insertOperatorRow(set, QStringLiteral("001"), QStringLiteral("张三"), storedHashed ? HashPassword(stored) : stored);

        // checkOldPassword runs before save; the expected messages show save refusing whenever the
        // old check failed.
        PasswordChange change(QStringLiteral("张三"));
        QStringList seen;
        seen << change.checkOldPassword(oldTyped).message;
        seen << change.save(newTyped, confirmTyped).message;
        QCOMPARE(seen, messages);

        const QString after = storedPassword(set, QStringLiteral("张三"));
        // A refused change leaves the stored value as it was, plain or hashed, while a saved one
        // becomes a hash.
        QVERIFY(IsPasswordHash(after) || after == stored);
        // This also holds for a plain stored value, such as "Pw" in the refused rows, and a
        // trailing space never matches.
        QVERIFY(VerifyPassword(after, loginWith));
        QVERIFY(!VerifyPassword(after, loginWith + QLatin1Char(' ')));
    }
};

VELMORA_TEST(TestOperators)
#include "tst_operators.moc"
