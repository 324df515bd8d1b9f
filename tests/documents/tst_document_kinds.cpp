#include "document_fixture.h"

#include "app/function_registry.h"
#include "documents/browser.h"
#include "documents/document_kinds.h"
#include "reports/print_catalogue.h"
#include "security/rights.h"

using namespace velmora;
using namespace velmora::test;

namespace {

bool opensAsDocument(FormKind kind)
{
    switch (kind) {
    case FormKind::TInOutFrm:
    case FormKind::TBalanceFrm:
    case FormKind::TMoveFrm:
    case FormKind::TFirstGoodsFrm:
    case FormKind::TFirstBalanceFrm:
    case FormKind::TAdjustFrm: return true;
    default: return false;
    }
}

} // namespace

// The description of a kind is read instead of its code: an entry that names a column, a template or a
// function that does not exist breaks the form, the save or the print of that kind alone, so each entry
// is checked against the registry, the print catalogue and the schema of the engine under test.
class TestDocumentKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void describedKindsAreConsistent_data()
    {
        QTest::addColumn<int>("code");
        for (const DocumentKind &k : documentKinds())
            QTest::newRow(qPrintable(QString::number(k.code) + QLatin1Char(' ') + k.numberingName)) << k.code;
    }

    void describedKindsAreConsistent()
    {
        QFETCH(int, code);
        const DocumentKind *kind = documentKind(code);
        QVERIFY(kind);
        const FunctionInfo *f = FunctionRegistry::find(code);
        QVERIFY(f);
        // The registry opens the kind in the window of its family.
        const QMap<DocumentFamily, FormKind> windowOf{{DocumentFamily::GoodsBill, FormKind::TInOutFrm},
                                                      {DocumentFamily::MoneyVoucher, FormKind::TBalanceFrm},
                                                      {DocumentFamily::Transfer, FormKind::TMoveFrm},
                                                      {DocumentFamily::OpeningStock, FormKind::TFirstGoodsFrm},
                                                      {DocumentFamily::OpeningBalance, FormKind::TFirstBalanceFrm},
                                                      {DocumentFamily::Adjustment, FormKind::TAdjustFrm}};
        QCOMPARE(f->formClass, windowOf.value(kind->family, FormKind::None));

        // Its print has a default template.
        QCOMPARE(reports::documentTemplateName(code), kind->printTemplate);
        QVERIFY2(!reports::defaultTemplateText(kind->printTemplate).isEmpty(), qPrintable(kind->printTemplate));

        // A kind with a partner names it; a bill names what it settles at once.
        QCOMPARE(kind->partnerTitle.isEmpty(), kind->partner == PartnerSide::None);
        QCOMPARE(kind->settledLabel.isEmpty(), kind->family != DocumentFamily::GoodsBill);

        // A money amount lives in a t_balance column of this engine's schema; receipts and payments name
        // their type.
        const bool money = kind->family == DocumentFamily::MoneyVoucher || kind->family == DocumentFamily::OpeningBalance;
        QCOMPARE(!kind->amountColumn.isEmpty(), money);
        QCOMPARE(!kind->amountTitle.isEmpty(), money);
        QCOMPARE(!kind->typeTitle.isEmpty(), kind->family == DocumentFamily::MoneyVoucher);
        TestAccountSet set;
        if (money)
            QCOMPARE(set.count(QStringLiteral("t_balance"), kind->amountColumn + QStringLiteral(" is not null")), 0);

        // The browser's query, built from the description, runs on this engine and gives a value for
        // every caption. The header names each field once, the number first: the form's tags and the
        // list's row depend on it.
        QVERIFY(!kind->header.isEmpty());
        QCOMPARE(kind->header.first().field, HeaderField::Id);
        QList<HeaderField> fields;
        for (const HeaderColumn &c : kind->header) {
            QVERIFY2(!c.caption.isEmpty(), qPrintable(QString::number(int(c.field))));
            QVERIFY2(!fields.contains(c.field), qPrintable(c.caption));
            fields.append(c.field);
        }
        QCOMPARE(fields.contains(HeaderField::Partner), kind->partner != PartnerSide::None);
        QCOMPARE(fields.contains(HeaderField::Amount), money);
        QCOMPARE(fields.contains(HeaderField::Type), !kind->typeTitle.isEmpty());
        Query q(set.db(), browserListSql(code, QString()));
        q.exec();
        QCOMPARE(q.columnCount(), kind->header.size());
        QCOMPARE(browserCaptions(code).size(), kind->header.size());

        // A kind with lines describes its grid, each line field once.
        QCOMPARE(kind->lineColumns.isEmpty(), !hasLines(code));
        QList<LineField> lineFields;
        for (const LineColumn &c : kind->lineColumns) {
            QVERIFY2(!lineFields.contains(c.field), qPrintable(c.title));
            lineFields.append(c.field);
        }

        // The rights table holds exactly one row for the kind, so a new operator gets its rights and the
        // browser's commands can be granted.
        int rightsRows = 0;
        for (const DefaultRightRow &row : DefaultRightRows())
            rightsRows += row.billType == code ? 1 : 0;
        QCOMPARE(rightsRows, 1);
    }

    // Every kind a window opens as a document is described, and numbers of two kinds never share a name.
    void everyDocumentWindowKindIsDescribed()
    {
        QSet<QString> numberingNames;
        for (const FunctionInfo &f : FunctionRegistry::all()) {
            if (!opensAsDocument(f.formClass))
                continue;
            QVERIFY2(documentKind(f.code), qPrintable(QString::number(f.code)));
        }
        for (const DocumentKind &k : documentKinds())
            numberingNames.insert(k.numberingName);
        QCOMPARE(numberingNames.size(), documentKinds().size());
    }
};

VELMORA_TEST(TestDocumentKinds)
#include "tst_document_kinds.moc"
