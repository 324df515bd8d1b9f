/*
 * Checks that ImportFile reads the documents list out of an import file's bytes, wherever the list
 * stands among other members, and fills each Document from it. It also checks that on malformed
 * content load fails with an error built from the offset and text QJsonParseError gives for the
 * whole content.
 */
#include "test_support.h"

#include "documents/document_import.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTest>

using namespace velmora;

// An import file is read one document at a time from its bytes (never as one parsed tree): the documents
// are found wherever the list stands, texts holding brackets and quotes do not end them, and a fault is
// placed where the parser of the whole file would place it.
class TestImportFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheDocumentsListWhereverItStands_data()
    {
        const QByteArray doc = "{\"kind\":2001,\"date\":\"2026-03-01\",\"partner\":\"供应商甲\",\"lines\":[{\"goods\":\"台灯\","
                               "\"warehouse\":\"A库\",\"qty\":2,\"price\":\"3\"}]}";
        // odd puts brackets, commas, escaped quotes and an escaped backslash inside its remark and
        // goods texts, and gives qty as a text. A reader that counted brackets without following
        // strings and escapes would end this document early.
        const QByteArray odd = "{\"kind\":2001,\"date\":\"2026-03-02\",\"remark\":\"}],{[\\\"\",\"lines\":[{\"goods\":\"灯\\\"]}[{\\\\\","
                               "\"warehouse\":\"A库\",\"qty\":\"1\"}]}";
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastGoods");
        QTest::newRow("list alone") << QByteArray("{\"documents\":[" + doc + "," + odd + "]}") << 2 << QStringLiteral("灯\"]}[{\\");
        // The meta member before the list nests arrays and holds a text with "]}", and tail after
        // the list holds "[", so the list must be reached by walking the structure, not by
        // searching for the first bracket.
        QTest::newRow("other members around it") << QByteArray(
            "{\"version\":1,\"meta\":{\"a\":[1,2,{\"b\":\"]}\"}],\"c\":null},\"documents\":[" + odd + "," + doc + "],\"tail\":\"[\"}")
                                                 << 2 << QStringLiteral("台灯");
        QTest::newRow("spaces and new lines") << QByteArray(" \n{ \"documents\" :\n [\n  " + doc + " ,\n  " + doc + "\n ]\n}\n") << 2
                                              << QStringLiteral("台灯");
        QTest::newRow("escaped name of the list") << QByteArray("{\"docu\\u006dents\":[" + doc + "]}") << 1 << QStringLiteral("台灯");
        QTest::newRow("empty list") << QByteArray("{\"documents\":[]}") << 0 << QString();
    }
    void readsTheDocumentsListWhereverItStands()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(QString, lastGoods);
        ImportFile file;
        QVERIFY2(file.load(content), qPrintable(file.error()));
        QCOMPARE(file.documentCount(), count);
        // With an empty list there is no last document, and count - 1 would be -1.
        if (count == 0)
            return;
        const Document last = file.document(count - 1);
        QCOMPARE(last.code, 2001);
        QCOMPARE(last.lines.first().goods, lastGoods);
        QCOMPARE(file.document(0).lines.first().warehouse, QStringLiteral("A库"));
    }

    void faultIsPlacedWhereTheWholeFileParserPlacesIt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("in the second document")
            << QByteArray("{\"documents\":[{\"kind\":2003,\"date\":\"2026-03-01\"},\n {\"kind\":2003,\"date\":}]}");
        QTest::newRow("in a line") << QByteArray("{\"documents\":[{\"kind\":2001,\"lines\":[{\"qty\":1 \"price\":2}]}]}");
        QTest::newRow("no colon") << QByteArray("{\"documents\":[{\"kind\":2001,\"lines\":[{\"qty\" 1}]}]}");
        QTest::newRow("text not closed") << QByteArray("{\"documents\":[{\"kind\":2001,\"remark\":\"abc}]}");
        QTest::newRow("list not closed") << QByteArray("{\"documents\":[{\"kind\":2003}");
    }
    void faultIsPlacedWhereTheWholeFileParserPlacesIt()
    {
        QFETCH(QByteArray, content);
        QJsonParseError whole;
        QJsonDocument::fromJson(content, &whole);
        QVERIFY(whole.error != QJsonParseError::NoError);
        ImportFile file;
        QVERIFY(!file.load(content));
        // The error text must match exactly, so the reported offset has to be counted from the
        // start of the whole content, not from the document being read.
        QCOMPARE(file.error(), QStringLiteral("JSON 格式错误（位置 %1）：%2").arg(whole.offset).arg(whole.errorString()));
    }
};

VELMORA_TEST(TestImportFile)
#include "tst_import_file.moc"
