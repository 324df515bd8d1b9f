#include "report_window_helpers.h"

#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "reports/info_strip_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// What the document browser saw when the drill-down opened it.
struct BrowserVisit
{
    int code = 0;
    QString filter;
};

// Stands in for the document browser while a test runs: notes what it was opened for and closes.
class BrowserStandIn
{
public:
    BrowserStandIn() : m_previous(FormFactory::browserCreator())
    {
        FormFactory::registerBrowser([this](QWidget *parent) -> QDialog * {
            visits.append({session().CurrentFunction.code, session().DrillDownFilter});
            auto *d = new QDialog(parent);
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        });
    }
    ~BrowserStandIn() { FormFactory::registerBrowser(m_previous); }
    QList<BrowserVisit> visits;

private:
    WindowCreator m_previous;
};

// Runs `act` on the nested report window once its event loop runs.
void whenNestedReportShown(std::function<void(TQueryFrm *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *w = qobject_cast<TQueryFrm *>(QApplication::activeModalWidget());
        QVERIFY(w);
        act(w);
        w->close();
    });
}

// Double-clicks the grid row whose shown cell in `column` reads `text`.
void doubleClickRow(TQueryFrm *frm, int column, const QString &text)
{
    QTableView *view = frm->grid->view();
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex i = view->model()->index(r, column);
        if (i.data().toString() == text) {
            view->scrollTo(i);
            const QPoint at = view->visualRect(i).center();
            // The view opens a row only on the second click of a double-click on the row it pressed.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row with ") + text));
}

} // namespace

// Double-click opens the detail report or the document; afterwards the parent is current again and
// runs its report again.
class TestDrillDown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 1, 31)); }
    void cleanup() { setToday(QDate()); }

    // 3001 → 3013 for one supplier → the purchase bill, and back up again.
    void payablesDownToDocument()
    {
        ReportWindowSet data;
        BrowserStandIn browser;
        auto frm = openReport(3001);
        frm->TBSearch->trigger();

        QStringList detailLines;
        QString filterSeenByDetail;
        QString filterAfterDocument;
        whenNestedReportShown([&](TQueryFrm *detail) {
            filterSeenByDetail = session().DrillDownFilter;
            QCOMPARE(detail->code(), 3013);
            QCOMPARE(detail->windowTitle(), QStringLiteral("应付账款明细表"));
            detailLines = gridLines(detail->grid);
            doubleClickRow(detail, 2, QStringLiteral("2025-12-05"));
            filterAfterDocument = session().DrillDownFilter;
            QCOMPARE(session().CurrentFunction.code, 3013);
            // A payment recorded meanwhile shows when the summary runs again.
            ReportFixture(data.set.db())
                .money(2004, QStringLiteral("PV9"), QDate(2026, 1, 30), QStringLiteral("SB1"), QStringLiteral("支付货款"), 100);
        });
        doubleClickRow(frm.get(), 0, QStringLiteral("华丰公司"));

        QCOMPARE(filterSeenByDetail, QStringLiteral(" where 往来单位='华丰公司' and (活动类型='进货' or 活动类型='进货退货' or "
                                                    "活动类型='支付货款' or 活动类型='期初债务')"));
        // The detail's footer equals the summary row that was double-clicked.
        QCOMPARE(detailLines,
                 (QStringList{"日期 | 活动类型 | 往来单位 | 债务金额 | 经手人 | 说明", "2025-11-20 | 期初债务 | 华丰公司 | 500 | 张三 | ",
                              "2025-12-05 | 进货 | 华丰公司 | 700 | 张三 | ", "2025-12-10 | 进货退货 | 华丰公司 | -200 | 张三 | ",
                              "2025-12-15 | 支付货款 | 华丰公司 | -500 | 张三 | ", "footer: 合计 |  |  | 500 |  | "}));
        QCOMPARE(browser.visits.size(), 1);
        QCOMPARE(browser.visits[0].code, 2001);
        QCOMPARE(browser.visits[0].filter, QStringLiteral(" where 单号='RU1'"));
        QCOMPARE(filterAfterDocument, filterSeenByDetail);

        QCOMPARE(session().DrillDownFilter, QString());
        QCOMPARE(session().CurrentFunction.code, 3001);
        clickTitle(frm->grid, 0);
        QCOMPARE(gridLines(frm->grid), (QStringList{"往来单位 | 债务金额", "华丰公司 | 400", "王'记商行 | 0", "footer: 合计 | 400"}));
    }

    // 3003 hands the bare goods name to 存货明细表, which runs at once.
    void stockDownToDetail()
    {
        ReportWindowSet data;
        auto frm = openReport(3003);
        frm->TBSearch->trigger();
        QString strip;
        int rows = -1;
        whenNestedReportShown([&](TQueryFrm *detail) {
            QCOMPARE(detail->code(), 3012);
            auto *e = static_cast<TconEFrm *>(detail->condition);
            strip = e->lb1->text() + QLatin1Char('/') + e->lb2->text() + QLatin1Char('/') + e->lb3->text();
            rows = detail->grid->view()->model()->rowCount();
        });
        doubleClickRow(frm.get(), 0, QStringLiteral("香蕉"));
        QCOMPARE(rows, 3);
        QCOMPARE(strip, QStringLiteral("香蕉/32/128"));
        QCOMPARE(session().DrillDownFilter, QString());
        QCOMPARE(frm->grid->view()->model()->rowCount(), 3);
    }

    // Without the right for the detail the refusal shows, and the summary still runs again.
    void refusedDetailStillReruns()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        session().CurrentOperator = QStringLiteral("新来的");
        auto frm = openReport(3002);
        frm->TBSearch->trigger();
        ReportFixture(data.set.db())
            .money(2003, QStringLiteral("RC9"), QDate(2026, 1, 30), QStringLiteral("CB2"), QStringLiteral("收入货款"), 7);
        frm->drillDown(0);
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("您不具有操作【应收账款明细表】的权限！")});
        QCOMPARE(session().CurrentFunction.code, 3002);
        QCOMPARE(session().DrillDownFilter, QString());
        // The receipt recorded after the first run shows: the report ran again.
        QCOMPARE(frm->grid->footerText(1), QStringLiteral("480"));
    }

    // Rows of reports without a detail, and empty grids, open nothing.
    void nothingToOpen()
    {
        ReportWindowSet data;
        BrowserStandIn browser;
        auto frm = openReport(3008);
        frm->drillDown(0);
        frm->TBSearch->trigger();
        frm->drillDown(0);
        QCOMPARE(browser.visits.size(), 0);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

VELMORA_TEST(TestDrillDown)
#include "tst_drill_down.moc"
