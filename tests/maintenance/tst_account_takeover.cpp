/*
 * Tests that the account sets of a recorded earlier program folder are offered and copied into the
 * current data folder. The helpers build an old folder of SQLite account sets holding master-data
 * rows, hash files to prove the originals are untouched, and count the rows in copies. Each test
 * records a folder with recordProgramFolder, asks pendingTakeOvers for offers and hands an offer
 * to takeOverAccountSets. init points XDG_CONFIG_HOME inside the temporary root, and cleanup puts
 * it back and empties the root, so every test function and data row starts from nothing.
 */
#include "test_support.h"

#include "app/account_sets.h"
#include "app/app_dir.h"
#include "app/config.h"
#include "data/database.h"
#include "maintenance/account_takeover.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// An unopenable file gives an empty array, so two missing files compare equal; otherwise the
// SHA-256 of the whole content.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Gives -1 when the count query returns no row, a value that never matches an expected row count.
int basedataRows(const QString &file)
{
    Database db;
    db.open(ConnectionSettings::sqlite(file));
    Query q(db, QStringLiteral("select count(*) from t_basedata"));
    q.exec();
    return q.next() ? q.value(0).toInt() : -1;
}

// The folder of an earlier program with its account sets, each holding `rows` master-data rows.
void makeOldFolder(const QString &folder, const QStringList &codes, int rows)
{
    // A failing QVERIFY here returns from this helper only, so the rest of the folder is not built
    // while the calling test goes on.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("data")));
    for (const QString &code : codes) {
        // Each set is made through createSqliteAccountSet, so the old folder holds a config.ini
        // and a data/<code>.db file per code.
        const AccountSetResult made = createSqliteAccountSet(folder, code, QStringLiteral("账套") + code);
        QVERIFY2(made.ok, qPrintable(made.message));
        Database db;
        db.open(ConnectionSettings::sqlite(folder + QStringLiteral("data/") + code + QStringLiteral(".db")));
        // Ids run GD0 to GD(rows-1); with rows = 0 the sets stay empty.
        for (int i = 0; i < rows; ++i)
            appendRow(db, QStringLiteral("t_basedata"),
                      {{QStringLiteral("id"), QStringLiteral("GD%1").arg(i)},
                       {QStringLiteral("name"), QStringLiteral("货品%1").arg(i)},
                       {QStringLiteral("billtype"), 1002}});
    }
}

} // namespace

class TestAccountTakeOver : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole test object; cleanup removes and recreates it rather
    // than making a new one per test.
    QTemporaryDir m_root;
    QString m_old, m_new;
    QByteArray m_savedConfigHome;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_root.isValid());
        // Both paths end in '/', which every later concatenation of "data/", file names and
        // "config.ini" relies on.
        m_old = m_root.filePath(QStringLiteral("build/src/"));
        m_new = m_root.filePath(QStringLiteral("home/.local/share/velmora/"));
        QVERIFY(QDir().mkpath(m_new + QStringLiteral("data")));
        // Saved so cleanup restores the caller's environment after each test.
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // Whatever the code under test keeps in the user's configuration directory lands inside
        // the root and is removed with it.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("home/.config")).toLocal8Bit());
    }

    void cleanup()
    {
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(m_root.path());
    }

    // The sets of a recorded folder are copied under their own codes where free, under the next free code
    // where the data folder uses it already; the originals are left byte for byte as they were.
    void copiesAndLeavesTheOriginals_data()
    {
        QTest::addColumn<QStringList>("oldCodes");
        QTest::addColumn<QStringList>("existingCodes"); // sets the new data folder holds already
        QTest::addColumn<QStringList>("expectedCodes"); // the new data folder's codes afterwards
        QTest::newRow("empty data folder") << QStringList{"001", "002"} << QStringList{} << QStringList{"001", "002"};
        // 001 is taken, so the old 001 becomes 002; that makes 002 taken too, so the old 002
        // becomes 003.
        QTest::newRow("001 in use gets 002, 002 then 003")
            << QStringList{"001", "002"} << QStringList{"001"} << QStringList{"001", "002", "003"};
        // A code that is not a number gets the suffix _2 instead of a next number.
        QTest::newRow("a code that is not a number") << QStringList{"shop"} << QStringList{"shop"} << QStringList{"shop", "shop_2"};
    }

    void copiesAndLeavesTheOriginals()
    {
        QFETCH(QStringList, oldCodes);
        QFETCH(QStringList, existingCodes);
        QFETCH(QStringList, expectedCodes);
        makeOldFolder(m_old, oldCodes, 3);
        for (const QString &code : existingCodes)
            QVERIFY(createSqliteAccountSet(m_new, code, QStringLiteral("新")).ok);
        QVERIFY(recordProgramFolder(m_old));
        // Recording the same folder again still succeeds but adds no second entry.
        QVERIFY(recordProgramFolder(m_old)); // recorded once only
        QCOMPARE(recordedProgramFolders().size(), 1);
        // Hash of the old config.ini, kept as hex text, to show that the takeover does not rewrite
        // it.
        const QString oldConfig = QString::fromUtf8(fileHash(m_old + QStringLiteral("config.ini")).toHex());
        QHash<QString, QByteArray> before;
        for (const QString &code : oldCodes)
            before[code] = fileHash(m_old + QStringLiteral("data/") + code + QStringLiteral(".db"));

        const QList<TakeOverOffer> offers = pendingTakeOvers(m_new);
        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers.constFirst().sets.size(), oldCodes.size());
        const TakeOverResult result = takeOverAccountSets(m_new, offers.constFirst());
        QCOMPARE(result.failed, QStringList());
        QCOMPARE(result.copied.size(), oldCodes.size());

        QStringList codes;
        for (const AccountSetEntry &e : ConfigIni(ConfigIni::pathIn(m_new)).accountSets())
            codes << e.code;
        QCOMPARE(codes, expectedCodes);
        // The copies' codes follow the existing ones in the expected list; in the second row
        // mid(1) gives 002 and 003, each expected to hold the 3 rows made above.
        for (const QString &code : expectedCodes.mid(existingCodes.size()))
            QCOMPARE(basedataRows(m_new + QStringLiteral("data/") + code + QStringLiteral(".db")), 3);
        for (const QString &code : oldCodes)
            QCOMPARE(fileHash(m_old + QStringLiteral("data/") + code + QStringLiteral(".db")), before[code]);
        QCOMPARE(QString::fromUtf8(fileHash(m_old + QStringLiteral("config.ini")).toHex()), oldConfig);
        // Entering a copy works as entering any account set.
        SessionScope scope;
        // The session looks for account sets under the new data folder, so the copy is entered
        // like any set made there.
        scope.get().AppDir = m_new;
        QVERIFY(enterAccountSet(scope.get(), expectedCodes.last()).ok());
    }

    // Which folders are offered at all.
    void offered_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("sets"); // sets offered; 0: no offer
        QTest::newRow("recorded folder with sets") << "plain" << 2;
        QTest::newRow("answered before") << "answered" << 0;
        QTest::newRow("the data folder itself") << "own" << 0;
        QTest::newRow("account sets on a server") << "server" << 0;
        QTest::newRow("a listed set whose file is gone") << "file-gone" << 1;
        QTest::newRow("folder removed since") << "folder-gone" << 0;
        QTest::newRow("nothing recorded") << "unrecorded" << 0;
    }

    void offered()
    {
        QFETCH(QString, situation);
        QFETCH(int, sets);
        makeOldFolder(m_old, {QStringLiteral("001"), QStringLiteral("002")}, 0);
        if (situation != QLatin1String("unrecorded"))
            QVERIFY(recordProgramFolder(situation == QLatin1String("own") ? m_new : m_old));
        if (situation == QLatin1String("answered"))
            markTakeOverAnswered(m_new, m_old);
        if (situation == QLatin1String("server")) {
            ConfigIni config(ConfigIni::pathIn(m_old));
            // DataSource Net set to 1 marks the old folder as using account sets on a server,
            // which are not offered.
            config.ini().setValue(QStringLiteral("DataSource"), QStringLiteral("Net"), QStringLiteral("1"));
            config.save();
        }
        if (situation == QLatin1String("file-gone"))
            QVERIFY(QFile::remove(m_old + QStringLiteral("data/002.db")));
        if (situation == QLatin1String("folder-gone"))
            QVERIFY(QDir(m_old).removeRecursively());
        const QList<TakeOverOffer> offers = pendingTakeOvers(m_new);
        // No offer counts as 0 sets, so one comparison covers every row.
        QCOMPARE(offers.isEmpty() ? 0 : int(offers.constFirst().sets.size()), sets);
        if (sets > 0)
            QVERIFY(takeOverQuestion(offers.constFirst(), m_new).contains(QDir::toNativeSeparators(m_old)));
    }

    // A file that is not a sound account set is left out with the reason and leaves nothing behind; the
    // other sets of the folder are still copied.
    void badFileIsLeftOut()
    {
        makeOldFolder(m_old, {QStringLiteral("001"), QStringLiteral("002")}, 1);
        QFile bad(m_old + QStringLiteral("data/002.db"));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file starts with the SQLite header string followed by filler bytes, so it looks like
        // a database but is no sound account set.
        bad.write(QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4000, 'x'));
        bad.close();
        QVERIFY(recordProgramFolder(m_old));
        const QList<TakeOverOffer> offers = pendingTakeOvers(m_new);
        QCOMPARE(offers.size(), 1);
        const TakeOverResult result = takeOverAccountSets(m_new, offers.constFirst());
        QCOMPARE(result.copied.size(), 1);
        QCOMPARE(result.failed.size(), 1);
        // The reason for the failed set begins with its code and a space.
        QVERIFY2(result.failed.constFirst().startsWith(QStringLiteral("002 ")), qPrintable(result.failed.constFirst()));
        QVERIFY(result.text(m_new).contains(QStringLiteral("原文件保持不动")));
        // No file whose name starts with 002 remains in the new data folder, so a failed copy
        // leaves no partial file behind.
        QCOMPARE(QDir(m_new + QStringLiteral("data")).entryList({QStringLiteral("002*")}, QDir::Files), QStringList());
        QVERIFY(!ConfigIni(ConfigIni::pathIn(m_new)).hasAccountSet(QStringLiteral("002")));
    }
};

VELMORA_TEST(TestAccountTakeOver)
#include "tst_account_takeover.moc"
