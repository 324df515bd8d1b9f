#include "test_support.h"

#include "reports/print_catalogue.h"
#include "reports/report_catalogue.h"
#include "reports/report_conditions.h"

#include <QTest>

using namespace velmora;
using namespace velmora::reports;

// The catalogue is the one place a report's facts live: an entry that names a report, a column or a
// template that does not exist breaks the window, the tool and printing alike, so each entry is checked
// against the rest of the catalogue.
class TestReportCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesAreConsistent_data()
    {
        QTest::addColumn<int>("code");
        for (int code : tabularReportCodes())
            QTest::newRow(qPrintable(QString::number(code) + QLatin1Char(' ') + reportTitle(code))) << code;
    }

    void entriesAreConsistent()
    {
        QFETCH(int, code);
        const ReportDefinition *def = findReport(code);
        QVERIFY(def);
        const QList<ReportColumn> columns = reportLayout(code, ReportConditions()).columns;
        QVERIFY(!columns.isEmpty());
        auto titles = [](const QList<ReportColumn> &cols) {
            QStringList t;
            for (const ReportColumn &c : cols)
                t << c.title;
            return t;
        };

        // Every print of the report has a default template.
        QStringList templates = def->kindTemplates;
        if (templates.isEmpty())
            templates << def->templateName;
        else
            QCOMPARE(templates.size(), salesRankingKinds().size());
        for (const QString &name : templates) {
            QVERIFY2(!defaultTemplateText(name).isEmpty(), qPrintable(name));
            QVERIFY(defaultTemplateNames().contains(name));
        }
        for (int i = 0; i < def->kindTemplates.size(); ++i)
            QCOMPARE(reportTemplateName(code, salesRankingKinds().at(i)), def->kindTemplates.at(i));

        // The drill-down leads to a report that exists, by a column the row has.
        const DrillRule &drill = def->drill;
        switch (drill.kind) {
        case DrillKind::Report:
            QVERIFY(findReport(drill.target));
            QVERIFY(drill.target != code);
            if (drill.filter == DrillFilter::KeyText)
                QVERIFY2(titles(columns).contains(drill.keyColumn), qPrintable(drill.keyColumn));
            else
                QVERIFY(drill.filter == DrillFilter::PayablePartner || drill.filter == DrillFilter::ReceivablePartner);
            break;
        case DrillKind::Document:
            QCOMPARE(drill.filter, DrillFilter::DocumentNumber);
            QCOMPARE(titles(columns).mid(0, 2), (QStringList{QStringLiteral("billtype"), QStringLiteral("id")}));
            break;
        case DrillKind::None:
            QCOMPARE(drill.filter, DrillFilter::None);
            // "(双击显示明细)" promises a drill-down.
            QVERIFY(!def->showsHint);
            break;
        }

        // A one-list condition window names its list; no other window reads the label.
        QCOMPARE(def->listLabel.isEmpty(), def->condition != ConditionWindow::OneList);
    }

    // Every default template name is one print's: no name twice, none left without a report or kind.
    void defaultTemplateNamesAreUnique()
    {
        const QStringList names = defaultTemplateNames();
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }
};

VELMORA_TEST(TestReportCatalogue)
#include "tst_report_catalogue.moc"
