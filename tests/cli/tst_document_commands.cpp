/*
 * Tests the document commands by calling them in process rather than through the executable: JSON
 * import, delete by number and the consistency check, each run against a fresh DocumentSet
 * fixture. Output and errors go into strings through QTextStream, so the tests can compare the
 * printed numbers and messages exactly. Import saves documents in groups, each group one
 * transaction and each document a subtransaction inside it. The tests plant indexes, triggers and
 * tables to make single saves, whole commits or inserts fail on purpose. They then check what was
 * stored, what was printed, which new names were kept, and whether a later import carries on
 * cleanly.
 */
#include "../documents/document_fixture.h"

#include "app/account_sets.h"
#include "cli/document_commands.h"
#include "documents/goods_categories.h"
#include "security/operators.h"

#include <QFile>
#include <QTextStream>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::cli;

namespace {

// Eleven documents of eleven different kind entries, mixing numbers and quoted numbers for qty,
// amount and settled so both forms are read. The fourth asks to sell 100 from A库, where stock is
// 10 + 5 − 1 = 14 at that point, so it is the one refused when the question is answered No. With
// it left out, the later ids indexes shift by one: ids[3] is the 2-unit sale and ids[6] the first
// 2003.
const char kEveryKind[] = R"({"documents":[
 {"kind":8002,"date":"2026-03-01","handler":"张三","lines":[{"goods":"台灯","unit":"个","warehouse":"A库","qty":10,"price":3}]},
 {"kind":2001,"date":"2026-03-02","partner":"供应商甲","handler":"张三","voucher":"V1","purpose":"补货","settled":"20",
  "lines":[{"goods":"台灯","unit":"个","warehouse":"A库","qty":5,"price":4}]},
 {"kind":9201,"date":"2026-03-02","partner":"供应商甲","handler":"张三","lines":[{"goods":"台灯","unit":"个","warehouse":"A库","qty":1,"price":4}]},
 {"kind":2002,"date":"2026-03-03","partner":"客户乙","handler":"张三","lines":[{"goods":"台灯","unit":"个","warehouse":"A库","qty":100,"price":8}]},
 {"kind":2002,"date":"2026-03-03","partner":"客户乙","handler":"张三","settled":16,"lines":[{"goods":"台灯","unit":"个","warehouse":"A库","qty":"2","price":8}]},
 {"kind":9202,"date":"2026-03-04","partner":"客户乙","handler":"张三","lines":[{"goods":"台灯","unit":"个","warehouse":"A库","qty":1,"price":8,"cost":3.5}]},
 {"kind":2012,"date":"2026-03-05","handler":"张三","lines":[{"goods":"台灯","unit":"个","from":"A库","to":"B库","qty":3,"price":4}]},
 {"kind":2003,"date":"2026-03-06","partner":"客户乙","handler":"张三","type":"收入货款","amount":16},
 {"kind":2004,"date":"2026-03-06","partner":"供应商甲","handler":"张三","type":"运费","amount":"5.5"},
 {"kind":8003,"date":"2026-03-01","partner":"客户乙","handler":"张三","amount":100},
 {"kind":8004,"date":"2026-03-01","partner":"供应商甲","handler":"张三","amount":50}
]})";

// Every call writes the same docs.json in dir and truncates it, so each call replaces the file the
// previous one wrote. A path must be imported before the next call overwrites it.
QString writeFile(const QString &dir, const QByteArray &content)
{
    const QString path = dir + QStringLiteral("docs.json");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return path;
}

// The index, triggers and tables a test plants to make saves fail are foreign to the schema, and the
// check names them; apart from those the books must be consistent.
void consistentBesidesPlantedObjects(Session &s)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // The return value is ignored on purpose, because the planted objects alone may make the check
    // report. Only the lines of the report are judged.
    checkCommand(s, out, err);
    out.flush();
    for (const QString &line : outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QStringLiteral("数据库结构")) || line == QStringLiteral("未发现问题"), qPrintable(line));
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Imports every kind, first answering the stock question No and then Yes. It then edits a
    // stored document by id, deletes by number, and checks that the consistency check finds the
    // books clean until stock is altered by hand.
    void importDeleteAndCheck()
    {
        DocumentSet set;
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const QString file = writeFile(set.appDir(), QByteArray(kEveryKind));

        // The sales bill above stock is refused (answered No) and reported by position; the rest is saved.
        QCOMPARE(importCommand(set.session(), file, false, out, err), 1);
        const QStringList ids = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(ids.size(), 10);
        QCOMPARE(errText.trimmed(), QStringLiteral("第4张单据未保存：【A库】中【台灯】的销售数量【100】大于库存数【14】,是否真的要销售？"));
        QCOMPARE(ids[0], QStringLiteral("FG26031500001"));
        QCOMPARE(ids[3], QStringLiteral("SU26031500001"));
        QCOMPARE(set.count(QStringLiteral("t_inout")), 6);
        QCOMPARE(set.count(QStringLiteral("t_balance")), 9);
        // A库 holds 10 + 5 − 1 − 2 + 1 − 3 = 10 after the transfer of 3 to B库, which then holds 3.
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 10.0);
        QCOMPARE(set.stock(QStringLiteral("B库"), QStringLiteral("台灯")), 3.0);
        // The sales line's cost is the unit value when it was entered; a given cost is kept.
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(ids[3])).toDouble(), 4.0);
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(ids[4])).toDouble(), 3.5);
        QCOMPARE(set.scalar(QStringLiteral("select billid from t_inout where id='%1'").arg(ids[1])).toString(), QStringLiteral("V1"));
        QCOMPARE(set.scalar(QStringLiteral("select outprice from t_balance where id='%1'").arg(ids[7])).toDouble(), 5.5);
        // New partner names met during the import must not be left pending in the in-memory
        // customer list once it ends.
        QCOMPARE(set.session().lists().customers.pendingCount(), 0);

        // With --yes the question is answered Yes; with an id the stored document is changed.
        const QByteArray more = QStringLiteral(R"({"documents":[
            {"kind":2002,"date":"2026-03-07","partner":"客户乙","handler":"张三","lines":[{"goods":"台灯","warehouse":"A库","qty":12,"price":8}]},
            {"kind":2003,"id":"%1","date":"2026-03-06","partner":"客户乙","handler":"张三","type":"收入货款","amount":20},
            {"kind":2003,"id":"RR000","date":"2026-03-06","partner":"客户乙","handler":"张三","type":"收入货款","amount":20}]})")
                                    .arg(ids[6])
                                    .toUtf8();
        outText.clear();
        errText.clear();
        // The third entry refers to an id that was never stored, so only it is refused. Its
        // refusal still makes the call return 1.
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), more), true, out, err), 1);
        QCOMPARE(errText.trimmed(), QStringLiteral("第3张单据未保存：单据“RR000”不存在"));
        // The 12-unit sale is saved this time, because the third argument is true: 10 − 12 = −2.
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), -2.0);
        // The document ids[6] was rewritten in place from 16 to 20 rather than stored again.
        QCOMPARE(set.scalar(QStringLiteral("select inprice from t_balance where id='%1'").arg(ids[6])).toDouble(), 20.0);
        QCOMPARE(checkCommand(set.session(), out, err), 0);

        // Deleting by number: an unknown number deletes nothing; known ones of several kinds go together.
        QCOMPARE(deleteCommand(set.session(), {ids[1], QStringLiteral("RU000")}, out, err), 1);
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("id='%1'").arg(ids[1])), 1);
        // Removing the 5-unit purchase, the 3-unit transfer and one balance-only document leaves
        // A库 at −2 − 5 + 3 = −4 and B库 at 3 − 3 = 0.
        QCOMPARE(deleteCommand(set.session(), {ids[1], ids[5], ids[9]}, out, err), 0);
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("id in ('%1','%2')").arg(ids[1], ids[5])), 0);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("id in ('%1','%2')").arg(ids[1], ids[9])), 0);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), -4.0);
        QCOMPARE(set.stock(QStringLiteral("B库"), QStringLiteral("台灯")), 0.0);
        outText.clear();
        QCOMPARE(checkCommand(set.session(), out, err), 0);
        QCOMPARE(outText.trimmed(), QStringLiteral("未发现问题"));

        // Raising every stock row by one makes stock disagree with the document totals. The check
        // must then return 1 and say so.
        set.db().exec(QStringLiteral("update t_stock set num=num+1"));
        outText.clear();
        QCOMPARE(checkCommand(set.session(), out, err), 1);
        QVERIFY(outText.contains(QStringLiteral("单据合计为")));
    }

    // Many documents to a transaction: a document whose save fails inside the group is rolled back
    // alone (its number is drawn again by the next one), and the others of its group are stored.
    void refusedDocumentTakesNothingElseFromItsGroup()
    {
        DocumentSet set;
        // This index is planted so that the second document, the only one with two lines for the
        // same goods 吊灯, fails to save while the single-line documents pass.
        set.db().exec(QStringLiteral("create unique index ux_test_line on t_inoutd(id, name)"));
        const QByteArray file = QStringLiteral(R"({"documents":[
            {"kind":2001,"date":"2026-03-02","partner":"供应商甲","handler":"张三","lines":[{"goods":"台灯","warehouse":"A库","qty":5,"price":4}]},
            {"kind":2001,"date":"2026-03-02","partner":"供应商乙","handler":"张三","lines":[{"goods":"吊灯","warehouse":"A库","qty":1,"price":4},
                                                                                           {"goods":"吊灯","warehouse":"A库","qty":2,"price":4}]},
            {"kind":2001,"date":"2026-03-02","partner":"供应商甲","handler":"张三","lines":[{"goods":"台灯","warehouse":"B库","qty":2,"price":4}]}]})")
                                    .toUtf8();
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        ImportCommandOptions options;
        // A group size of 3 puts all three documents in one transaction, so the failure happens in
        // the middle of a group.
        options.groupSize = 3;
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), file), false, out, err, options), 1);
        QCOMPARE(outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("RU26031500001"), QStringLiteral("RU26031500002")}));
        QVERIFY2(errText.startsWith(QStringLiteral("第2张单据未保存：保存失败！")), qPrintable(errText));
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 5.0);
        QCOMPARE(set.stock(QStringLiteral("B库"), QStringLiteral("台灯")), 2.0);
        // The failed document's new supplier name is gone both from the table and from the
        // session's in-memory list.
        QCOMPARE(set.idOf(1001, QStringLiteral("供应商乙")), QString());
        QCOMPARE(set.session().lists().suppliers.IndexOfName(QStringLiteral("供应商乙")), -1);
        consistentBesidesPlantedObjects(set.session());
    }

    // A group whose commit fails stores nothing and prints none of its numbers; its new names are
    // forgotten and the rest of the file is not tried. Importing the rest again later works.
    void groupThatCannotCommitPrintsNothing()
    {
        DocumentSet set;
        Database &db = set.db();
        // A deferred key is checked only when the transaction commits: a document with the purpose 坏
        // makes its group's commit fail.
        db.exec(QStringLiteral("create table t_parent (id integer primary key)"));
        db.exec(QStringLiteral("create table t_guard (x integer references t_parent(id) deferrable initially deferred)"));
        if (onPostgres()) {
            db.exec(QStringLiteral("create function f_guard() returns trigger language plpgsql as $$ begin "
                                   "if new.usages='坏' then insert into t_guard values(1); end if; return null; end $$"));
            db.exec(QStringLiteral("create trigger tr_guard after insert on t_inout for each row execute function f_guard()"));
        } else {
            db.exec(QStringLiteral("pragma foreign_keys=on"));
            db.exec(QStringLiteral("create trigger tr_guard after insert on t_inout when new.usages='坏' "
                                   "begin insert into t_guard values(1); end"));
        }
        // Builds one single-line purchase of 1 unit at A库; the purpose lands in a column the
        // trigger inspects, here usages.
        auto purchase = [](const QString &goods, const QString &purpose) {
            return QStringLiteral(R"({"kind":2001,"date":"2026-03-02","partner":"供应商甲","handler":"张三","purpose":"%2",)"
                                  R"("lines":[{"goods":"%1","warehouse":"A库","qty":1,"price":4}]})")
                .arg(goods, purpose);
        };
        // With a group size of 2 the six documents form the groups 1–2, 3–4 and 5–6. Only the
        // third carries 坏 and a goods name not yet known.
        const QStringList docs{purchase(QStringLiteral("台灯"), QString()),
                               purchase(QStringLiteral("台灯"), QString()),
                               purchase(QStringLiteral("新货"), QStringLiteral("坏")),
                               purchase(QStringLiteral("台灯"), QString()),
                               purchase(QStringLiteral("台灯"), QString()),
                               purchase(QStringLiteral("台灯"), QString())};
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        ImportCommandOptions options;
        options.groupSize = 2;
        const QString file =
            writeFile(set.appDir(), (QStringLiteral("{\"documents\":[") + docs.join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8());
        // Group 1 commits, group 2's commit fails, and group 3 is never tried, so only two numbers
        // are printed and only 2 units of 台灯 are in stock.
        QCOMPARE(importCommand(set.session(), file, false, out, err, options), 1);
        QCOMPARE(outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("RU26031500001"), QStringLiteral("RU26031500002")}));
        // The engine's text may run over several lines.
        QVERIFY2(errText.startsWith(QStringLiteral("第3张单据未保存：未能写入账套（第3至4张单据都未保存）")), qPrintable(errText));
        QVERIFY2(errText.contains(QStringLiteral("\n第4张单据未保存：")), qPrintable(errText));
        QCOMPARE(errText.count(QStringLiteral("未保存：")), 2);
        QVERIFY2(errText.endsWith(QStringLiteral("\n其余 2 张单据未导入\n")), qPrintable(errText));
        QCOMPARE(set.count(QStringLiteral("t_inout")), 2);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 2.0);
        // The new goods name from the rolled-back group is dropped from the session's list as well
        // as from the table.
        QCOMPARE(set.session().lists().goods.IndexOfName(QStringLiteral("新货")), -1);
        QCOMPARE(set.idOf(1005, QStringLiteral("新货")), QString());

        // The fault cleared, the rest of the file goes in with names and numbers continuing cleanly.
        db.exec(QStringLiteral("drop trigger tr_guard") + (onPostgres() ? QStringLiteral(" on t_inout") : QString()));
        outText.clear();
        errText.clear();
        // Re-imports documents 3 to 6 of the original list. Numbering resumes at 3 after the two
        // stored, and 台灯 reaches 2 + 3 = 5.
        const QString rest = writeFile(
            set.appDir(), (QStringLiteral("{\"documents\":[") + docs.mid(2).join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8());
        QCOMPARE(importCommand(set.session(), rest, false, out, err, options), 0);
        QCOMPARE(outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts).first(), QStringLiteral("RU26031500003"));
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("新货")), 1.0);
        QCOMPARE(set.stock(QStringLiteral("A库"), QStringLiteral("台灯")), 5.0);
        consistentBesidesPlantedObjects(set.session());
    }

    // Each row holds file content and the text the error output must start with. Every row must
    // leave the account without a single stored document.
    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("not json") << QByteArray("{documents") << "JSON 格式错误";
        QTest::newRow("no list") << QByteArray("{\"docs\":[]}") << "JSON 中没有 documents 数组";
        QTest::newRow("unknown kind") << QByteArray("{\"documents\":[{\"kind\":3001,\"date\":\"2026-03-01\"}]}")
                                      << "第1张单据：kind“3001”不是单据类型";
        QTest::newRow("bad date") << QByteArray("{\"documents\":[{\"kind\":2003,\"date\":\"2026/03/01\"}]}")
                                  << "第1张单据：date“2026/03/01”不是 YYYY-MM-DD 日期";
        // Input that used to be misread or dropped: refused with the document's position and the reason,
        // and nothing of the file is saved (the first, good document included).
        const QByteArray good("{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\",\"handler\":\"张三\","
                              "\"lines\":[{\"goods\":\"螺丝\",\"qty\":1,\"price\":2}]}");
        // Puts a valid document before the faulty one, so every row also proves that a good
        // document is not saved when a later one in the file is refused.
        auto file = [&](const char *second) -> QByteArray { return "{\"documents\":[" + good + "," + QByteArray(second) + "]}"; };
        QTest::newRow("fractional kind") << file("{\"kind\":2001.7,\"date\":\"2026-03-01\"}") << "第2张单据：kind“2001.7”不是单据类型";
        // A JSON boolean gives no kind text, so the message quotes an empty value.
        QTest::newRow("kind as a word") << file("{\"kind\":true,\"date\":\"2026-03-01\"}") << "第2张单据：kind“”不是单据类型";
        QTest::newRow("line without goods") << file("{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\",\"handler\":\"张三\","
                                                    "\"lines\":[{\"goods\":\"螺丝\",\"qty\":1},{\"goods\":\" \",\"qty\":5}]}")
                                            << "第2张单据：第2行明细：没有货品名称";
        QTest::newRow("lines not a list") << file("{\"kind\":2001,\"date\":\"2026-03-01\",\"lines\":\"x\"}")
                                          << "第2张单据：lines 不是明细数组";
        QTest::newRow("line not an object") << file("{\"kind\":2001,\"date\":\"2026-03-01\",\"lines\":[7]}")
                                            << "第2张单据：第1行明细：不是一个对象";
        QTest::newRow("document not an object") << file("\"x\"") << "第2张单据：不是一个对象";
        QTest::newRow("comma in a number") << file(
            "{\"kind\":2001,\"date\":\"2026-03-01\",\"lines\":[{\"goods\":\"螺丝\",\"qty\":\"1,5\"}]}")
                                           << "第2张单据：第1行明细：qty“1,5”不是数字";
        QTest::newRow("name as an object") << file("{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":{}}")
                                           << "第2张单据：partner 不是文本或数字";
        QTest::newRow("lines on a receipt") << file("{\"kind\":2003,\"date\":\"2026-03-01\",\"lines\":[{\"goods\":\"螺丝\"}]}")
                                            << "第2张单据：此类单据没有明细";
        QTest::newRow("fault inside the second document")
            << QByteArray("{\"documents\":[{\"kind\":2003,\"date\":\"2026-03-01\"},{\"kind\":2003,\"date\":}]}") << "JSON 格式错误";
        QTest::newRow("list not closed") << QByteArray("{\"documents\":[{\"kind\":2003,\"date\":\"2026-03-01\"}") << "JSON 格式错误";
        QTest::newRow("text after the object") << QByteArray("{\"documents\":[]} x") << "JSON 格式错误";
        QTest::newRow("fault in another member") << QByteArray("{\"note\":[1,},\"documents\":[]}") << "JSON 格式错误";
        QTest::newRow("documents not a list") << QByteArray("{\"documents\":{\"kind\":2003}}") << "JSON 中没有 documents 数组";
        QTest::newRow("a list at the top") << QByteArray("[{\"kind\":2003,\"date\":\"2026-03-01\"}]") << "JSON 中没有 documents 数组";
        // Valid JSON escapes that are no text: refused with the field named instead of stored as broken bytes.
        QTest::newRow("U+0000 in a partner") << file("{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\\u0000乙\"}")
                                             << "第2张单据：partner 含有不能保存的字符 U+0000";
        QTest::newRow("lone high surrogate in goods")
            << file("{\"kind\":2001,\"date\":\"2026-03-01\",\"lines\":[{\"goods\":\"螺\\ud800丝\",\"qty\":1}]}")
            << "第2张单据：第1行明细：goods 含有不能保存的字符 U+D800（不成对的代理项）";
        QTest::newRow("lone low surrogate in a remark") << file("{\"kind\":2003,\"date\":\"2026-03-01\",\"remark\":\"\\udc00\"}")
                                                        << "第2张单据：remark 含有不能保存的字符 U+DC00（不成对的代理项）";
        QTest::newRow("high surrogate before another high one")
            << file("{\"kind\":2003,\"date\":\"2026-03-01\",\"handler\":\"\\ud83d\\ud83d\\ude00\"}")
            << "第2张单据：handler 含有不能保存的字符 U+D83D（不成对的代理项）";
    }

    void unreadableFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        DocumentSet set;
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        // The third argument is true, so none of these failures can come from the stock question;
        // they are refusals while reading.
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), content), true, out, err), 1);
        QVERIFY2(errText.startsWith(error), qPrintable(errText));
        QCOMPARE(outText, QString());
        // Counting both tables catches a stored line-based document and a stored balance-only one
        // alike.
        QCOMPARE(set.count(QStringLiteral("t_inout")) + set.count(QStringLiteral("t_balance")), 0);
    }

    // A file saved as Windows Notepad saves "UTF-8" (with a byte-order mark) is read as without it; a
    // character beyond the basic plane, written as a surrogate pair, is one character of a name.
    void byteOrderMarkIsAccepted()
    {
        DocumentSet set;
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        // The partner's escaped pair must be stored as the single code point the comparison below
        // builds with fromUcs4.
        const QByteArray file = "\xEF\xBB\xBF{\"documents\":[{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\\ud83d\\ude00\","
                                "\"handler\":\"张三\",\"lines\":[{\"goods\":\"螺丝\",\"qty\":2,\"price\":3}]}]}";
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), file), true, out, err), 0);
        QCOMPARE(errText, QString());
        QCOMPARE(set.count(QStringLiteral("t_inout")), 1);
        QCOMPARE(set.scalar(QStringLiteral("select name from t_basedata where billtype=1001")).toString(),
                 QStringLiteral("甲") + QString::fromUcs4(U"\U0001F600"));
        QCOMPARE(set.count(QStringLiteral("t_inoutd")), 1);
    }

    // Every way a name is typed refuses U+0000 and half a surrogate pair with the field named, as the
    // import does: the document windows (their check), the operator window, 商品类别设置 and the
    // account-set dialog. Nothing is stored.
    void unstorableNamesAreRefusedEverywhere_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("refusal");
        const QString nul = QStringLiteral("甲") + QChar(0) + QStringLiteral("乙");
        // Both bad values keep normal characters around the bad code unit, so the refusal cannot
        // come from an empty name.
        const QString lone = QStringLiteral("螺") + QChar(0xD800) + QStringLiteral("丝");
        QTest::newRow("bill partner") << QStringLiteral("partner") << nul << QStringLiteral("【往来单位】含有不能保存的字符 U+0000");
        QTest::newRow("bill handler") << QStringLiteral("handler") << lone
                                      << QStringLiteral("【经手人】含有不能保存的字符 U+D800（不成对的代理项）");
        QTest::newRow("line goods") << QStringLiteral("goods") << lone
                                    << QStringLiteral("第1行【货品名称】含有不能保存的字符 U+D800（不成对的代理项）");
        QTest::newRow("line warehouse") << QStringLiteral("warehouse") << nul << QStringLiteral("第1行【货位】含有不能保存的字符 U+0000");
        QTest::newRow("operator added") << QStringLiteral("operator add") << nul << QStringLiteral("操作员姓名含有不能保存的字符 U+0000！");
        QTest::newRow("operator renamed") << QStringLiteral("operator modify") << lone
                                          << QStringLiteral("操作员姓名含有不能保存的字符 U+D800（不成对的代理项）！");
        QTest::newRow("goods category") << QStringLiteral("category") << nul << QStringLiteral("商品类别名称含有不能保存的字符 U+0000");
        QTest::newRow("account-set name") << QStringLiteral("account set") << lone
                                          << QStringLiteral("账套名称含有不能保存的字符 U+D800（不成对的代理项）！");
    }
    void unstorableNamesAreRefusedEverywhere()
    {
        QFETCH(QString, where);
        QFETCH(QString, bad);
        QFETCH(QString, refusal);
        DocumentSet set;
        // Operator changes are made as 超级用户. The operator added here under 7 is the one later
        // modified and read back under 007.
        set.session().CurrentOperator = QStringLiteral("超级用户");
        AddOperator(QStringLiteral("7"), QStringLiteral("李四"), QStringLiteral("pw"));
        Document doc;
        doc.code = 2001;
        doc.date = QDate(2026, 3, 1);
        doc.partner = QStringLiteral("供应商甲");
        doc.handler = QStringLiteral("张三");
        DocumentLine line;
        line.goods = QStringLiteral("台灯");
        line.warehouse = QStringLiteral("A库");
        line.quantity = QStringLiteral("1");
        line.unitPrice = QStringLiteral("2");
        doc.lines << line;
        // The fixture's footprint is taken before any attempt. Every branch must leave it
        // unchanged, so nothing may be stored even in part.
        const QList<int> before = set.footprint();
        QString message;
        if (where == QLatin1String("partner") || where == QLatin1String("handler") || where == QLatin1String("goods")
            || where == QLatin1String("warehouse")) {
            (where == QLatin1String("partner")   ? doc.partner
             : where == QLatin1String("handler") ? doc.handler
             : where == QLatin1String("goods")   ? doc.lines[0].goods
                                                 : doc.lines[0].warehouse) = bad;
            message = set.save(doc).message;
        } else if (where == QLatin1String("operator add")) {
            try {
                AddOperator(QStringLiteral("8"), bad, QStringLiteral("pw"));
            } catch (const UserError &e) {
                message = e.message();
            }
        } else if (where == QLatin1String("operator modify")) {
            try {
                ModifyOperator(QStringLiteral("007"), bad, QStringLiteral("pw"));
            } catch (const UserError &e) {
                message = e.message();
            }
            // The refused rename must leave the stored name as it was.
            QCOMPARE(set.scalar(QStringLiteral("select username from t_pwd where userid='007'")).toString(), QStringLiteral("李四"));
        } else if (where == QLatin1String("category")) {
            noteCategoryName(set.session(), bad);
            const CategoryResult r = AssignCategory(set.session(), {QStringLiteral("x")}, bad);
            QVERIFY(!r.ok);
            message = r.detail;
            // noteCategoryName may have queued the bad name in the session's category list;
            // dropping the pending names keeps that list from carrying it.
            set.session().lists().categories.DiscardPending();
        } else {
            const AccountSetResult r = createSqliteAccountSet(set.appDir(), QStringLiteral("vbadname"), bad);
            QVERIFY(!r.ok);
            message = r.message;
            // A refused name must stop the account set before its database file is created, not
            // just before rows are written.
            QVERIFY(!QFile::exists(set.appDir() + QStringLiteral("data/vbadname.db")));
        }
        QCOMPARE(message, refusal);
        QCOMPARE(set.footprint(), before);
    }

    // Names are read without surrounding spaces; a name longer than its column is refused alike on both
    // engines, with the document's position, before anything is written.
    void importedNamesAreTrimmedAndLimited()
    {
        DocumentSet set;
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const QByteArray spaced("{\"documents\":["
                                "{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\",\"handler\":\"张三\",\"lines\":[{\"goods\":"
                                "\"螺丝\",\"qty\":1,\"price\":2,\"warehouse\":\"一号库\"}]},"
                                "{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\" 甲 \",\"handler\":\"张三 "
                                "\",\"lines\":[{\"goods\":\"  螺丝\",\"qty\":\" 2.5 \",\"price\":2,\"warehouse\":\"一号库\\t\"}]}]}");
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), spaced), true, out, err), 0);
        // One row per name kind proves the padded names matched the first document's names instead
        // of being stored as new ones.
        for (int billtype : {1001, 1005, 1007, 1008})
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=%1").arg(billtype)), 1);
        // The padded quantity is read as 2.5, so stock is 1 + 2.5 = 3.5.
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("螺丝")), 3.5);

        // 101 copies of one character, one more than the 100 the refusal names.
        const QString longName = QString(101, QChar(0x87BA));
        const QByteArray tooLong = "{\"documents\":[{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\",\"handler\":\"张三\","
                                   "\"lines\":[{\"goods\":\""
                                   + longName.toUtf8() + "\",\"qty\":1,\"price\":2}]}]}";
        errText.clear();
        const QList<int> before = set.footprint();
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), tooLong), true, out, err), 1);
        QVERIFY2(errText.startsWith(QStringLiteral("第1张单据未保存：第1行【货品名称】"))
                     && errText.contains(QStringLiteral("最多 100 个字")),
                 qPrintable(errText));
        // The footprint is unchanged, so the refusal came before any write.
        QCOMPARE(set.footprint(), before);
        // Exactly the column's width is stored, on both engines.
        const QByteArray fits = QByteArray(tooLong).replace(longName.toUtf8(), longName.left(100).toUtf8());
        errText.clear();
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), fits), true, out, err), 0);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005")), 2);
    }

    // Every document of a group is a subtransaction that keeps a lock on its transaction id until the
    // group ends, in the lock table all sessions of the server share: a group larger than that table
    // fails with "out of shared memory" from some document on (5,000 per group did, on a server of 50
    // connections). The group leaves room for the server's other sessions.
    void aGroupFitsTheServersLockTable()
    {
        if (!onPostgres())
            QSKIP("the lock table of subtransactions is the server engine's");
        DocumentSet set;
        // The server's shared lock table holds max_locks_per_transaction × max_connections slots.
        // For example, 64 × 50 = 3200 slots allows a group of at most 1600, since the test demands
        // twice the group size.
        Query q(set.db(), QStringLiteral("select current_setting('max_locks_per_transaction')::int "
                                         "* current_setting('max_connections')::int as slots"));
        q.exec();
        QVERIFY(q.next());
        QVERIFY2(importGroupSize(set.db()) * 2 <= q.integer(QStringLiteral("slots")),
                 qPrintable(QStringLiteral("%1 documents per group, %2 lock slots")
                                .arg(importGroupSize(set.db()))
                                .arg(q.integer(QStringLiteral("slots")))));
    }

    // A collision with another client in the middle of a group (the engine's deadlock error) rolls the
    // whole group back and saves it again from its start: every document is stored once and its number
    // printed once, nothing is refused. The trigger fails the second bill's insert, and every later
    // attempt within the same transaction: a retry inside the group's savepoint would fail for good.
    void collisionInAGroupRestartsTheGroup()
    {
        if (!onPostgres())
            QSKIP("collisions between clients' transactions (deadlocks) happen on the server engine");
        // Runs with the default group size, so the three documents share one group and the
        // collision hits inside it.
        DocumentSet set;
        Database &db = set.db();
        db.exec(QStringLiteral("create sequence s_collide"));
        db.exec(QStringLiteral("create sequence s_collidetx"));
        // s_collide counts inserts on t_inout across attempts. The second insert records its
        // transaction id in s_collidetx and raises the deadlock code 40P01, and any later insert
        // in that same transaction raises it too. Only a new transaction, with a new id, gets past
        // the trigger, so the whole group must be rolled back and begun again.
        db.exec(QStringLiteral("create function f_collide() returns trigger language plpgsql as $f$ begin "
                               "if nextval('s_collide')=2 then perform setval('s_collidetx', txid_current()); "
                               "raise exception 'deadlock detected' using errcode='40P01'; end if; "
                               "if (select last_value from s_collidetx)=txid_current() then "
                               "raise exception 'deadlock detected' using errcode='40P01'; end if; "
                               "return new; end $f$"));
        db.exec(QStringLiteral("create trigger tr_collide before insert on t_inout for each row execute function f_collide()"));
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const QByteArray file("{\"documents\":["
                              "{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\",\"handler\":\"张三\",\"lines\":[{\"goods\":"
                              "\"螺丝\",\"qty\":10,\"price\":2,\"warehouse\":\"一号库\"}]},"
                              "{\"kind\":2001,\"date\":\"2026-03-02\",\"partner\":\"乙\",\"handler\":\"张三\",\"lines\":[{\"goods\":"
                              "\"螺母\",\"qty\":5,\"price\":1,\"warehouse\":\"一号库\"}]},"
                              "{\"kind\":2002,\"date\":\"2026-03-03\",\"partner\":\"丙\",\"handler\":\"张三\",\"lines\":[{\"goods\":"
                              "\"螺丝\",\"qty\":4,\"price\":3,\"warehouse\":\"一号库\"}]}]}");
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), file), true, out, err), 0);
        QCOMPARE(errText, QString());
        QStringList printed = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(printed.size(), 3);
        QStringList stored;
        Query q(db, QStringLiteral("select id from t_inout"));
        q.exec();
        while (q.next())
            stored << q.text(QStringLiteral("id"));
        printed.sort();
        stored.sort();
        // Sorting both lists makes the comparison ignore order. Each stored id must have been
        // printed and each printed id must be stored, with no numbers left over from the failed
        // attempt.
        QCOMPARE(stored, printed);
        // The first attempt's new names went with it; each is stored once.
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype in (1001,1004)")), 3);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005")), 2);
        // 10 bought and 4 sold leaves 6 of 螺丝, with no duplicated purchase from the retry.
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("螺丝")), 6.0);
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("螺母")), 5.0);
        db.exec(QStringLiteral("drop trigger tr_collide on t_inout"));
        consistentBesidesPlantedObjects(set.session());
    }

    // A file imported again (after a crash between commit and report, say) stores nothing twice: each
    // document with a reference already in is skipped and its stored number printed again.
    void importWithReferencesIsIdempotent()
    {
        DocumentSet set;
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const QByteArray file("{\"documents\":["
                              "{\"ref\":\"WEB-1\",\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\",\"handler\":\"张三\",\"lines\":["
                              "{\"goods\":\"螺丝\",\"qty\":10,\"price\":2,\"warehouse\":\"一号库\"}]},"
                              "{\"ref\":\"WEB-2\",\"kind\":2003,\"date\":\"2026-03-02\",\"partner\":\"乙\",\"handler\":\"张三\",\"type\":"
                              "\"收入货款\",\"amount\":5},"
                              "{\"kind\":2001,\"date\":\"2026-03-03\",\"partner\":\"甲\",\"handler\":\"张三\",\"lines\":[{\"goods\":"
                              "\"螺丝\",\"qty\":1,\"price\":2,\"warehouse\":\"一号库\"}]}]}");
        const QString path = writeFile(set.appDir(), file);
        QCOMPARE(importCommand(set.session(), path, true, out, err), 0);
        const QStringList first = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(first.size(), 3);
        // The footprint after the first import lets the second prove it changed something, namely
        // the document without a reference.
        const QList<int> after = set.footprint();

        outText.clear();
        errText.clear();
        QCOMPARE(importCommand(set.session(), path, true, out, err), 0);
        const QStringList second = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The two documents with a reference are skipped; the one without is, as always, stored again.
        QCOMPARE(second.mid(0, 2), first.mid(0, 2));
        // The document without ref is stored again under a new number, so the third numbers
        // differ.
        QVERIFY(second[2] != first[2]);
        QVERIFY2(errText.contains(QStringLiteral("ref“WEB-1”已导入为单据 %1，跳过").arg(first[0])), qPrintable(errText));
        QCOMPARE(set.count(QStringLiteral("t_inout")), 3);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2003")), 1);
        // Only the unreferenced purchase of 1 was added again: 10 + 1 + 1 = 12.
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("螺丝")), 12.0);
        QVERIFY(set.footprint() != after);

        // A deleted document may come back with its reference.
        QCOMPARE(deleteCommand(set.session(), {first[0]}, out, err), 0);
        outText.clear();
        const QByteArray one(
            "{\"documents\":[{\"ref\":\"WEB-1\",\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\",\"handler\":\"张三\","
            "\"lines\":[{\"goods\":\"螺丝\",\"qty\":10,\"price\":2,\"warehouse\":\"一号库\"}]},"
            "{\"ref\":\"WEB-1\",\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"甲\",\"handler\":\"张三\","
            "\"lines\":[{\"goods\":\"螺丝\",\"qty\":10,\"price\":2,\"warehouse\":\"一号库\"}]}]}");
        // The file lists WEB-1 twice. The first copy is stored under a new number and the second
        // is skipped, printing that same number.
        QCOMPARE(importCommand(set.session(), writeFile(set.appDir(), one), true, out, err), 0);
        const QStringList again = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(again.size(), 2);
        QCOMPARE(again[0], again[1]);
        QVERIFY(again[0] != first[0]);
        // Only one of the two copies added stock: 2 + 10 = 12.
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("螺丝")), 12.0);
        QCOMPARE(checkCommand(set.session(), out, err), 0);
    }
};

VELMORA_TEST(TestCommands)
#include "tst_document_commands.moc"
