#include "test_support.h"

#include "data/account_params.h"
#include "data/schema.h"
#include "data/schema_upgrade.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

// The version row decides whether entering has anything to upgrade: the corrections recorded one by
// one are looked at only when the row is missing or older.
class TestAccountSetVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionRowDecidesTheUpgrade_data()
    {
        QTest::addColumn<QString>("storedVersion"); // empty: no version row
        QTest::addColumn<QStringList>("applied");
        QTest::addColumn<QString>("versionAfter");
        const QString current = QString::number(accountSetVersion());
        QTest::newRow("current: the missing record is not looked at") << current << QStringList() << current;
        QTest::newRow("no version row: made before versions were kept")
            << QString() << QStringList{QStringLiteral("transfer-cost")} << current;
        QTest::newRow("older version") << QStringLiteral("0") << QStringList{QStringLiteral("transfer-cost")} << current;
        QTest::newRow("newer version: left to the newer program")
            << QString::number(accountSetVersion() + 3) << QStringList() << QString::number(accountSetVersion() + 3);
    }
    void versionRowDecidesTheUpgrade()
    {
        QFETCH(QString, storedVersion);
        QFETCH(QStringList, applied);
        QFETCH(QString, versionAfter);
        TestAccountSet set;
        QCOMPARE(accountParam(set.db(), QStringLiteral("upgrade.version")), QString::number(accountSetVersion()));
        set.db().exec(QStringLiteral("delete from t_param where name in ('upgrade.version','upgrade.transfer-cost')"));
        if (!storedVersion.isEmpty())
            setAccountParam(set.db(), QStringLiteral("upgrade.version"), storedVersion);

        QCOMPARE(upgradeAccountSet(set.db()), applied);
        QCOMPARE(accountParam(set.db(), QStringLiteral("upgrade.version")), versionAfter);
        QCOMPARE(storedAccountSetVersion(set.db()), std::optional<int>(versionAfter.toInt()));
        // A second entering has nothing left to do.
        QCOMPARE(upgradeAccountSet(set.db()), QStringList());
    }

    // A set from before the parameters table has no version at all; entering gives it the table, the
    // corrections and the current version.
    void setWithoutParametersGetsTheCurrentVersion()
    {
        TestAccountSet set;
        set.db().exec(QStringLiteral("drop table t_param"));
        QCOMPARE(storedAccountSetVersion(set.db()), std::nullopt);
        upgradeAccountSet(set.db());
        QVERIFY(hasTable(set.db(), QStringLiteral("t_param")));
        QCOMPARE(storedAccountSetVersion(set.db()), std::optional<int>(accountSetVersion()));
        QCOMPARE(accountParam(set.db(), QStringLiteral("upgrade.transfer-cost")), QStringLiteral("1"));
    }
};

VELMORA_TEST(TestAccountSetVersion)
#include "tst_account_set_version.moc"
