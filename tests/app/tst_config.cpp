/*
 * Tests ConfigIni, which reads and writes config.ini, together with the IniFile parser it is built
 * on. Most cases write raw bytes to a temporary file, load them and compare describe(), which
 * flattens every setting into one string so that a table row can state the whole expected result.
 * The cases cover default values, sections and keys in any case, older GB18030 files, a round trip
 * of Chinese names, and the refusal of foreign or hostile files. A refused file must raise
 * ConfigError with a message naming its path and must be left unchanged. A final test runs IniFile
 * directly on 50000 keys to check order, duplicate handling and case-insensitive look-ups.
 */
#include "test_support.h"

#include "app/account_sets.h"
#include "app/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace velmora;

namespace {

// QVERIFY returns only from this helper on failure, so the calling test carries on and fails later
// at its own comparison.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened yields an empty array, so a missing file compares equal to an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every value config.ini holds, in one line, so that a table row can name what it expects.
QString describe(const ConfigIni &c)
{
    // Each account set appears as code=name@dir, e.g. "001=默认账套@/srv/v/data/"; a set without a
    // [Path] entry leaves nothing after the @.
    QStringList parts;
    for (const AccountSetEntry &e : c.accountSets())
        parts << e.code + QLatin1Char('=') + e.name + QLatin1Char('@') + c.accountSetDir(e.code);
    const DataSourceSettings ds = c.dataSource();
    // Net is inserted as a number, then the three strings fill %2 to %4 in a single multi-argument
    // arg call.
    parts << QStringLiteral("net=%1 user=%2 source=%3 pass=%4").arg(ds.Net).arg(ds.userid, ds.datasource, ds.password);
    parts << QStringLiteral("ime=") + c.ime();
    parts << QStringLiteral("change=%1").arg(c.changePanelEnabled() ? 1 : 0);
    return parts.join(QLatin1Char(';'));
}

} // namespace

class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEveryKey_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        // An empty array means that no file is written at all (see the check in readsEveryKey), so
        // these are the values ConfigIni gives for a missing config.ini.
        QTest::newRow("missing keys give the defaults") << QByteArray() << QStringLiteral("net=0 user= source= pass=;ime=;change=0");
        QTest::newRow("every key")
            << QByteArray("[Accounts]\r\n001=默认账套\r\n002=分公司\r\n[Path]\r\n001=/srv/v/data/\r\n002=/mnt/b/\r\n"
                          "[DataSource]\r\nNet=1\r\nuserid=kj\r\ndatasource=db.local:5433\r\npassword=pw\r\n"
                          "[ime]\r\nime=搜狗拼音\r\n[系统参数]\r\n启用找零=1\r\n")
            << QStringLiteral(
                   "001=默认账套@/srv/v/data/;002=分公司@/mnt/b/;net=1 user=kj source=db.local:5433 pass=pw;ime=搜狗拼音;change=1");
        QTest::newRow("sections and keys in any case")
            << QByteArray("[ACCOUNTS]\nA1=甲\n[path]\na1=/d/\n[datasource]\nNET=1\nUserID=u\nDATASOURCE=h\nPassWord=x\n[IME]\nIME=五笔\n")
            << QStringLiteral("A1=甲@/d/;net=1 user=u source=h pass=x;ime=五笔;change=0");
        QTest::newRow("an account set without a path")
            << QByteArray("[Accounts]\n003=无路径\n") << QStringLiteral("003=无路径@;net=0 user= source= pass=;ime=;change=0");
        QTest::newRow("net other than 1 is a file account set")
            << QByteArray("[DataSource]\nNet=2\n[系统参数]\n启用找零=0\n") << QStringLiteral("net=2 user= source= pass=;ime=;change=0");
        QTest::newRow("comments and blank lines") << QByteArray("; settings\n\n[Accounts]\n; old one removed\n001=一\n")
                                                  << QStringLiteral("001=一@;net=0 user= source= pass=;ime=;change=0");
        // The same text is encoded as GB18030 bytes, so this row checks that a file which is not
        // UTF-8 is still read correctly.
        QTest::newRow("older GB18030 file") << QByteArray(
            QStringEncoder("GB18030").encode(QStringLiteral("[Accounts]\r\n001=旧账套\r\n[系统参数]\r\n启用找零=1\r\n")))
                                            << QStringLiteral("001=旧账套@;net=0 user= source= pass=;ime=;change=1");
    }

    void readsEveryKey()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // pathIn takes a folder with a trailing slash and gives the location of config.ini inside
        // it.
        const QString path = ConfigIni::pathIn(dir.path() + QLatin1Char('/'));
        if (!file.isEmpty())
            writeFile(path, file);
        QCOMPARE(describe(ConfigIni(path)), expected);
    }

    // Chinese sections and keys are written as plain text and read back unchanged; keys written in
    // another case update the existing key instead of adding a second one.
    void chineseKeysRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        {
            ConfigIni c(path);
            c.setAccountSetName(QStringLiteral("001"), QStringLiteral("默认账套"));
            c.setAccountSetDir(QStringLiteral("001"), QStringLiteral("/v/data/"));
            c.setAccountSetName(QStringLiteral("测试"), QStringLiteral("中文 名称"));
            c.setIme(QStringLiteral("微软拼音"));
            c.setChangePanelEnabled(true);
            c.save();
        }
        const QString text = QString::fromUtf8(readFile(path));
        // The file is decoded as UTF-8, and saving writes CRLF line ends and Chinese sections and
        // keys as plain text.
        QVERIFY2(text.contains(QStringLiteral("[系统参数]\r\n启用找零=1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("测试=中文 名称")), qPrintable(text));

        ConfigIni again(path);
        QCOMPARE(describe(again), QStringLiteral("001=默认账套@/v/data/;测试=中文 名称@;net=0 user= source= pass=;ime=微软拼音;change=1"));
        // The uppercase section name must update the existing 测试 entry; the reload below shows one
        // entry, now named 改名, and not two.
        again.ini().setValue(QStringLiteral("ACCOUNTS"), QStringLiteral("测试"), QStringLiteral("改名"));
        again.removeAccountSet(QStringLiteral("001"));
        again.save();
        QCOMPARE(describe(ConfigIni(path)), QStringLiteral("测试=改名@;net=0 user= source= pass=;ime=微软拼音;change=1"));
    }

    // A file that is not a settings file is refused with a message naming it, and stays as it is.
    void foreignFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The length is given explicitly because the literal contains NUL bytes, which would
        // otherwise end it early.
        QTest::newRow("binary") << QByteArray("SQLite format 3\0\x10\0\x01\x01", 20);
        QTest::newRow("text without sections") << QByteArray("hello world\nthis is a letter\n");
        QTest::newRow("stray line among settings") << QByteArray("[Accounts]\n001=一\nlost text\n");
        QTest::newRow("keys before any section") << QByteArray("001=一\n[Accounts]\n");
    }

    void foreignFileIsRefused()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        writeFile(path, file);
        QString message;
        try {
            ConfigIni c(path);
            QFAIL("a foreign file was read as settings");
        } catch (const ConfigError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(path), qPrintable(message));
        // The bytes on disk must be exactly those written, so a refused file is never rewritten.
        QCOMPARE(readFile(path), file);
    }

    // Whatever sits under the name config.ini, the program answers at once with a message naming it:
    // a pipe or a device is never opened for reading (it would block or never end), a huge file is not
    // read into memory, and nothing is written over any of them.
    void hostileConfigIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        // The pipe, the device link and the folder must all give the same wording; the size rows
        // check for their own words.
        QTest::newRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("不是普通文件");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << QStringLiteral("不是普通文件");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("不是普通文件");
        QTest::newRow("8 MB of settings") << QStringLiteral("large") << QStringLiteral("太大");
        QTest::newRow("one line of 1 MB") << QStringLiteral("line") << QStringLiteral("第1行");
    }

    void hostileConfigIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("large"))
            writeFile(path, "[Accounts]\n" + QByteArray("001=默认账套\n").repeated(8 * 1024 * 1024 / 18));
        else
            writeFile(path, QByteArray(1024 * 1024, 'x'));
        QString message;
        try {
            ConfigIni c(path);
            QFAIL("a hostile file was read as settings");
        } catch (const ConfigError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(says) && message.contains(path), qPrintable(message));
        // The account-set commands refuse as well, leaving the file as it is.
        const QFileInfo before(path);
        QVERIFY(!renameAccountSet(dir.path() + QLatin1Char('/'), QStringLiteral("001"), QStringLiteral("改名")).ok);
        QCOMPARE(QFileInfo(path).size(), before.size());
        QCOMPARE(QFileInfo(path).isSymLink(), before.isSymLink());
    }

    // Keys are read in one pass: many keys keep their order, the first of repeated keys counts, and
    // look-ups ignore case.
    void manyKeysAreReadInOrder()
    {
        QByteArray text("[Accounts]\r\n");
        const int n = 50000;
        for (int i = 0; i < n; ++i)
            text += "k" + QByteArray::number(i) + "=" + QByteArray::number(i * 7) + "\r\n";
        // K17 repeats an existing key in another case, and "[accounts]" reopens the same section,
        // so neither line adds a key: K17 keeps 17 * 7 = 119 and k18 keeps 126.
        text += "K17=repeated\r\n[accounts]\r\nk18=later section\r\n";
        IniFile ini;
        ini.parse(QString::fromUtf8(text));
        const QStringList keys = ini.keys(QStringLiteral("ACCOUNTS"));
        QCOMPARE(keys.size(), n);
        QCOMPARE(keys.first(), QStringLiteral("k0"));
        QCOMPARE(keys.last(), QStringLiteral("k%1").arg(n - 1));
        QCOMPARE(ini.value(QStringLiteral("accounts"), QStringLiteral("K17")), QStringLiteral("119"));
        QCOMPARE(ini.value(QStringLiteral("Accounts"), QStringLiteral("k18")), QStringLiteral("126"));
        QCOMPARE(ini.value(QStringLiteral("Accounts"), QStringLiteral("k%1").arg(n - 1)), QString::number((n - 1) * 7));
        // Removing k0 and adding "new" leaves the key count at n; the "NEW" look-up shows that an
        // added key also ignores case.
        ini.removeKey(QStringLiteral("accounts"), QStringLiteral("k0"));
        ini.setValue(QStringLiteral("Accounts"), QStringLiteral("new"), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("Accounts"), QStringLiteral("k1")), QStringLiteral("7"));
        QCOMPARE(ini.value(QStringLiteral("Accounts"), QStringLiteral("NEW")), QStringLiteral("1"));
        QCOMPARE(ini.keys(QStringLiteral("Accounts")).size(), n);
        // After the whole section is removed, only the newly created "other" section remains,
        // listed as it was written.
        ini.removeSection(QStringLiteral("ACCOUNTS"));
        ini.setValue(QStringLiteral("other"), QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(ini.sections(), QStringList{QStringLiteral("other")});
        QCOMPARE(ini.value(QStringLiteral("OTHER"), QStringLiteral("A")), QStringLiteral("b"));
    }
};

VELMORA_TEST(TestConfig)
#include "tst_config.moc"
