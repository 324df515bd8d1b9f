/*
 * Lets the user pick a label template and edit per-goods label counts, then opens the print
 * preview or the template designer with the built label data. requests validates the grid's counts
 * into LabelRequest entries. openPrint builds the data through labelPrintData and reports errors
 * as messages. showLabelPrint is the entry point handed to LabelPrintRegistration. It starts the
 * window from a bill's lines or from a list of goods.
 */
#include "reports/label_print_dialog.h"

#include "app/message_box_dialog.h"
#include "app/session.h"
#include "data/db_error.h"
#include "documents/document_print_hook.h"
#include "reports/print_preview_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

TLabelPrintFrm::TLabelPrintFrm(const QList<reports::LabelRequest> &labels, QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TLabelPrintFrm"));
    setWindowTitle(QStringLiteral("打印价签"));
    resize(460, 420);
    auto *layout = new QVBoxLayout(body());
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("价签模板(&M):"), body());
    cbTemplate = new QComboBox(body());
    cbTemplate->setObjectName(QStringLiteral("cbTemplate"));
    // Each item shows the caption and stores the template name, which chosenTemplate looks up.
    for (const reports::LabelTemplate &t : reports::labelTemplates())
        cbTemplate->addItem(t.caption, t.name);
    label->setBuddy(cbTemplate);
    top->addWidget(label);
    top->addWidget(cbTemplate, 1);
    layout->addLayout(top);

    Grid = new QTableWidget(int(labels.size()), 2, body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("品名"), QStringLiteral("张数")});
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    // Any key starts editing, so typing over the selected count replaces it.
    Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    for (int r = 0; r < labels.size(); ++r) {
        auto *name = new QTableWidgetItem(labels[r].goods);
        // Goods names are fixed; only the count column can be edited.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        Grid->setItem(r, 0, name);
        auto *count = new QTableWidgetItem(QString::number(labels[r].count));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Grid->setItem(r, 1, count);
    }
    // Starts on the first count so the user can type at once.
    Grid->setCurrentCell(0, 1);
    layout->addWidget(Grid, 1);
    layout->addWidget(new QLabel(QStringLiteral("张数可以修改，0 表示不打印该货品。"), body()));

    auto *buttons = new QHBoxLayout;
    btnPreview = new QPushButton(QStringLiteral("预览打印(&P)"), body());
    btnDesign = new QPushButton(QStringLiteral("设计(&D)"), body());
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), body());
    for (QPushButton *b : {btnPreview, btnDesign, btnClose}) {
        // Keeps Enter, pressed while editing a count, from clicking a button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(0, 1);
    layout->addLayout(buttons);
    connect(btnPreview, &QPushButton::clicked, this, [this] { openPrint(1); });
    connect(btnDesign, &QPushButton::clicked, this, [this] { openPrint(2); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

const reports::LabelTemplate &TLabelPrintFrm::chosenTemplate() const
{
    const reports::LabelTemplate *t = reports::findLabelTemplate(cbTemplate->currentData().toString());
    // Falls back to the first template when the stored name matches none, e.g. with nothing
    // selected.
    return t ? *t : reports::labelTemplates().first();
}

bool TLabelPrintFrm::requests(QList<reports::LabelRequest> *out) const
{
    out->clear();
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const QString goods = Grid->item(r, 0)->text();
        // A count cell that has lost its item reads as empty text and so fails the integer check.
        const QString text = Grid->item(r, 1) ? Grid->item(r, 1)->text().trimmed() : QString();
        bool ok = false;
        const int count = text.toInt(&ok);
        // Validation stops at the first bad row and discards what was collected. Each row is held
        // to maxLabels here, and labelPrintData also checks the total of all rows.
        if (!ok || count < 0 || count > reports::maxLabels) {
            ShowMessageBox(QStringLiteral("“%1”的张数“%2”应为 0 到 %3 的整数").arg(goods, text).arg(reports::maxLabels),
                           MessageKind::Information);
            return false;
        }
        // Rows of 0 are dropped, so an all-zero grid reaches the "nothing to print" message.
        if (count > 0)
            out->append({goods, count});
    }
    if (out->isEmpty()) {
        ShowMessageBox(QStringLiteral("没有要打印的价签"), MessageKind::Information);
        return false;
    }
    return true;
}

void TLabelPrintFrm::openPrint(int mode)
{
    QList<reports::LabelRequest> labels;
    if (!requests(&labels))
        return;
    const reports::LabelTemplate &t = chosenTemplate();
    reports::PrintData data;
    try {
        // User errors, such as a vanished goods or a total over maxLabels, are informational;
        // database errors show as a stop message.
        data = reports::labelPrintData(session().AdoConn, labels, t.across);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
        return;
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    // Mode 2 opens the designer; any other mode opens the preview.
    if (mode == 2)
        ShowTemplateDesign(this, t.name, data);
    else
        ShowPrintPreview(this, t.name, data);
}

namespace {

// A bill id takes precedence over the goods list. Without a bill, each goods starts at one label.
void showLabelPrint(QWidget *parent, const QStringList &goods, const QString &billId)
{
    QList<reports::LabelRequest> labels;
    if (!billId.isEmpty()) {
        try {
            labels = reports::labelsOfBill(session().AdoConn, billId);
        } catch (const DbError &e) {
            ShowMessageBox(e.message(), MessageKind::Stop);
            return;
        }
    } else {
        for (const QString &g : goods)
            labels.append({g, 1});
    }
    if (labels.isEmpty()) {
        ShowMessageBox(QStringLiteral("没有数据，不能进行此操作！"), MessageKind::Information);
        return;
    }
    // Runs modally on the stack, so the window is gone when this returns.
    TLabelPrintFrm window(labels, parent);
    window.exec();
}

// Passes showLabelPrint to LabelPrintRegistration during static initialisation.
const LabelPrintRegistration registration(showLabelPrint);

} // namespace

} // namespace velmora
