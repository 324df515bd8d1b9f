/*
 * Exercises two master-data tools over a DocumentSet fixture: assigning goods to a goods category,
 * whose new names wait as pending entries in the session's lookup lists, and finding and clearing
 * master records that nothing refers to. namesOf and idsOf flatten the returned MasterRecord
 * lists; names are sorted so comparisons ignore query order, while ids keep their order and are
 * fed back to ClearSelectedData.
 */
#include "document_fixture.h"

#include "documents/goods_categories.h"
#include "documents/unused_data.h"

using namespace velmora;
using namespace velmora::test;

namespace {

QStringList namesOf(const QList<MasterRecord> &records)
{
    QStringList out;
    for (const MasterRecord &r : records)
        out << r.name;
    out.sort();
    return out;
}

QStringList idsOf(const QList<MasterRecord> &records)
{
    QStringList out;
    for (const MasterRecord &r : records)
        out << r.id;
    return out;
}

} // namespace

class TestMasterData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goodsCategories()
    {
        DocumentSet set;
        // Saving this document creates the three goods records, none of them in a category yet; an
        // empty category name lists goods that have no category.
        Document d = newDocument(8002, QString(),
                                 {goodsLine(QStringLiteral("铅笔"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("A库")),
                                  goodsLine(QStringLiteral("橡皮"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("A库")),
                                  goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("A库"))});
        set.saveOk(d);
        QCOMPARE(namesOf(ListGoodsOfCategory(set.session(), QString())).size(), 3);

        // Nothing moved to the right: refused before anything is written.
        QCOMPARE(AssignCategory(set.session(), {QString()}, QStringLiteral("文具")).message,
                 QStringLiteral("请把左边网格数据向右边网格转移！"));

        // A category typed but never noted (its box not left) is not in the list: the save fails whole.
        const QString pencil = set.idOf(1005, QStringLiteral("铅笔"));
        const QString eraser = set.idOf(1005, QStringLiteral("橡皮"));
        // 文具 has not been passed to noteCategoryName yet, so the assignment fails with the generic
        // message and no row of billtype 1013 is written.
        const CategoryResult unknown = AssignCategory(set.session(), {pencil}, QStringLiteral("文具"));
        QVERIFY(!unknown.ok);
        QCOMPARE(unknown.message, QStringLiteral("数据更新失败！"));
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1013")), 0);

        // Once noted, the name is pending in the categories list; the successful assignment writes
        // it, and it is then found under 1013, with pendingCount back to 0.
        noteCategoryName(set.session(), QStringLiteral("文具"));
        // The empty id in the selection is passed over: only the two goods get the category, as
        // the count of goods with type equal to the category shows.
        const CategoryResult ok = AssignCategory(set.session(), {pencil, eraser, QString()}, QStringLiteral("文具"));
        QVERIFY2(ok.ok, qPrintable(ok.detail));
        QCOMPARE(ok.message, QStringLiteral("数据更新成功！"));
        const QString category = set.idOf(1013, QStringLiteral("文具"));
        // The new category's id is drawn from the t_seqn row with prefix TY, which the next check
        // finds by its name.
        QCOMPARE(category, QStringLiteral("TY26031500001"));
        QCOMPARE(set.scalar(QStringLiteral("select name from t_seqn where prefix='TY'")).toString(), QStringLiteral("商品类别"));
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005 and type='%1'").arg(category)), 2);
        QCOMPARE(namesOf(ListGoodsOfCategory(set.session(), QStringLiteral("文具"))),
                 (QStringList{QStringLiteral("橡皮"), QStringLiteral("铅笔")}));
        QCOMPARE(namesOf(ListGoodsOfCategory(set.session(), QString())), QStringList{QStringLiteral("台灯")});
        QCOMPARE(set.session().lists().categories.pendingCount(), 0);

        // A filter name that is no category says so and lists nothing.
        bool refused = false;
        // An unknown filter name throws UserError instead of returning an empty list, so refused
        // stays false if no throw happens.
        try {
            ListGoodsOfCategory(set.session(), QStringLiteral("家电"));
        } catch (const UserError &e) {
            refused = true;
            QCOMPARE(e.message(), QStringLiteral("商品类别“家电”不存在！"));
        }
        QVERIFY(refused);

        // An empty target takes goods out of every category.
        QVERIFY(AssignCategory(set.session(), {eraser}, QString()).ok);
        // Only the eraser leaves the category; the pencil keeps it, so the uncategorised list
        // grows to two.
        QCOMPARE(namesOf(ListGoodsOfCategory(set.session(), QString())), (QStringList{QStringLiteral("台灯"), QStringLiteral("橡皮")}));

        // A category typed and abandoned leaves nothing.
        noteCategoryName(set.session(), QStringLiteral("家电"));
        // DiscardPending drops the noted name without writing it, leaving 文具 as the only category
        // row.
        set.session().lists().categories.DiscardPending();
        QCOMPARE(set.session().lists().categories.IndexOfName(QStringLiteral("家电")), -1);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1013")), 1);
    }

    // Every reference keeps a record from being listed or cleared.
    void unusedData_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("unused");
        QTest::newRow("goods") << int(UnusedKind::Goods) << QStringList{"从未用过的货", "已删单据的货"};
        QTest::newRow("partners") << int(UnusedKind::Partners) << QStringList{"闲置客户"};
        // The two type names besides 闲置类型 are never created by this test; they are present in a
        // fresh DocumentSet and unused there.
        QTest::newRow("types") << int(UnusedKind::Types) << QStringList{"支付货款", "收入货款", "闲置类型"};
        QTest::newRow("warehouses") << int(UnusedKind::Warehouses) << QStringList{"空库"};
        QTest::newRow("units") << int(UnusedKind::Units) << QStringList{"箱"};
    }

    void unusedData()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, unused);
        DocumentSet set;
        // Used: a supplier only through an opening payable, a customer through a receipt, goods held only
        // as stock of a transfer's target warehouse, a warehouse only as a transfer target.
        set.openingStock(QStringLiteral("台灯"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("A库"));
        Document move = newDocument(
            2012, QString(),
            {transferLine(QStringLiteral("台灯"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("A库"), QStringLiteral("B库"))});
        set.saveOk(move);
        Document payable = newDocument(8004, QStringLiteral("老供应商"));
        payable.amount = QStringLiteral("10");
        set.saveOk(payable);
        Document receipt = newDocument(2003, QStringLiteral("老客户"));
        receipt.type = QStringLiteral("利息");
        receipt.amount = QStringLiteral("1");
        set.saveOk(receipt);
        // Never used.
        Document idle = newDocument(2004, QStringLiteral("闲置客户的供应商"));
        // idle is never saved: addNewNames only queues its partner and type as pending names, next
        // to the four added by hand.
        idle.type = QStringLiteral("闲置类型");
        addNewNames(set.session().lists(), idle);
        LookupLists &lists = set.session().lists();
        lists.goods.AddPending(QStringLiteral("从未用过的货"));
        lists.customers.AddPending(QStringLiteral("闲置客户"));
        lists.warehouses.AddPending(QStringLiteral("空库"));
        lists.units.AddPending(QStringLiteral("箱"));
        {
            // Pending names are written in one transaction, and marked saved only after the commit
            // succeeds.
            Transaction t(set.db());
            for (LookupList *l : lists.all())
                l->SavePending(set.db());
            t.commit();
            for (LookupList *l : lists.all())
                l->MarkPendingSaved();
        }
        // The partner row noted through idle is removed directly, so the partners row expects 闲置客户
        // alone.
        set.db().exec(QStringLiteral("delete from t_basedata where name='闲置客户的供应商'"));
        // Lines of a document whose head is gone count as unused after the goods query cleans them up.
        Document gone = newDocument(2001, QStringLiteral("老供应商"),
                                    {goodsLine(QStringLiteral("已删单据的货"), QStringLiteral("1"), QStringLiteral("1"), QString())});
        const QString goneId = set.saveOk(gone);
        set.db().exec(QStringLiteral("delete from t_inout where id='%1'").arg(goneId));
        // With the head deleted and its stock quantity zeroed, only the orphaned line and a zero
        // stock row still point at 已删单据的货.
        set.db().exec(QStringLiteral("update t_stock set num=0 where name='%1'").arg(set.idOf(1005, QStringLiteral("已删单据的货"))));

        const UnusedKind k = UnusedKind(kind);
        const QList<MasterRecord> found = FindUnusedData(set.session(), k);
        unused.sort();
        QCOMPARE(namesOf(found), unused);

        // Ids of another kind, or of used records, are not deleted even when asked for.
        QStringList ids = idsOf(found);
        // Used goods, warehouse, supplier and type ids and a fixed id are added to the request;
        // the returned count and the drop in t_basedata rows must still equal found.size().
        ids << set.idOf(1005, QStringLiteral("台灯")) << set.idOf(1007, QStringLiteral("B库")) << set.idOf(1001, QStringLiteral("老供应商"))
            << QStringLiteral("IT01") << set.idOf(1009, QStringLiteral("利息"));
        const int before = set.count(QStringLiteral("t_basedata"));
        QCOMPARE(ClearSelectedData(set.session(), k, ids), int(found.size()));
        QCOMPARE(set.count(QStringLiteral("t_basedata")), before - int(found.size()));
        QCOMPARE(FindUnusedData(set.session(), k).size(), 0);
        // Nothing that is stored points to a missing record.
        QCOMPARE(set.count(QStringLiteral("t_stock k"), QStringLiteral("not exists(select 1 from t_basedata b where b.id=k.name)")), 0);
        // Balances with an empty depa are skipped, since an empty value refers to no record.
        QCOMPARE(set.count(QStringLiteral("t_balance l"),
                           QStringLiteral("l.depa<>'' and not exists(select 1 from t_basedata b where b.id=l.depa)")),
                 0);
        QCOMPARE(set.count(QStringLiteral("t_inoutd d"),
                           QStringLiteral("d.storage1 is not null and not exists(select 1 from t_basedata b where b.id=d.storage1)")),
                 0);
        // Clearing left the transferred stock in B库 untouched.
        QCOMPARE(set.stock(QStringLiteral("B库"), QStringLiteral("台灯")), 5.0);
    }
};

VELMORA_TEST(TestMasterData)
#include "tst_master_data.moc"
