/*
 * Edits one printer's calibration profile. The printer combo lists the installed printers plus any
 * printer name that already has a profile; changing the text reloads the spin boxes from the
 * config file. Offsets are edited in millimetres and scales in per cent, and calibration()
 * converts them back to fractions. The print button lays out the calibration page with the typed
 * values applied and paints it on the chosen printer. Save writes the profile and closes the
 * dialog only when writing succeeds.
 */
#include "reports/print_calibration_dialog.h"

#include "app/message_box_dialog.h"
#include "app/session.h"
#include "reports/print_painter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

using namespace reports;

namespace {

QDoubleSpinBox *newSpin(QWidget *parent, const char *name, double min, double max, double step, int decimals, const QString &suffix)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    spin->setSuffix(suffix);
    return spin;
}

} // namespace

TPrintCalibrationDlg::TPrintCalibrationDlg(const PrintTemplate *tpl, const QString &templateName, QWidget *parent)
    : QDialog(parent), m_templateName(templateName)
{
    if (tpl)
        m_tpl = *tpl;
    setObjectName(QStringLiteral("TPrintCalibrationDlg"));
    setWindowTitle(QStringLiteral("打印校准"));
    setModal(true);
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("套打时每台打印机走纸略有不同。先以 0 偏移打印校准页，用尺子量出十字中心到纸张左边、上边的距离，"
                                           "偏移 = 标注值 − 量得值（向右、向下为正）。校准按打印机名称保存在程序文件夹的 config.ini 中，"
                                           "只用于打印到该打印机，不影响导出的文件。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *form = new QFormLayout;
    printerBox = new QComboBox(this);
    printerBox->setObjectName(QStringLiteral("printerBox"));
    printerBox->setEditable(true);
    QStringList printers = QPrinterInfo::availablePrinterNames();
    for (const QString &p : calibratedPrinters(session().configPath())) {
        // Profiles of printers that are no longer installed stay listed, so they can still be
        // edited or reset to zero.
        if (!printers.contains(p))
            printers << p;
    }
    printerBox->addItems(printers);
    const QString standard = QPrinterInfo::defaultPrinterName();
    if (!standard.isEmpty())
        printerBox->setCurrentText(standard);
    form->addRow(QStringLiteral("打印机(&N)："), printerBox);
    // Offsets range over ±50 mm in 0.1 mm steps, and scales over 90–110 % with two decimals. A
    // stored value outside these ranges is clamped by the spin box when it is loaded.
    offsetX = newSpin(this, "offsetX", -50, 50, 0.1, 1, QStringLiteral(" 毫米"));
    offsetY = newSpin(this, "offsetY", -50, 50, 0.1, 1, QStringLiteral(" 毫米"));
    scaleX = newSpin(this, "scaleX", 90, 110, 0.1, 2, QStringLiteral(" %"));
    scaleY = newSpin(this, "scaleY", 90, 110, 0.1, 2, QStringLiteral(" %"));
    form->addRow(QStringLiteral("X 偏移(&X)（向右为正）："), offsetX);
    form->addRow(QStringLiteral("Y 偏移(&Y)（向下为正）："), offsetY);
    form->addRow(QStringLiteral("X 比例(&H)："), scaleX);
    form->addRow(QStringLiteral("Y 比例(&V)："), scaleY);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    BtnPrintPage = buttons->addButton(QStringLiteral("打印校准页(&P)"), QDialogButtonBox::ActionRole);
    BtnPrintPage->setObjectName(QStringLiteral("BtnPrintPage"));
    BtnSave = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnQuit = buttons->addButton(QStringLiteral("退出(&Q)"), QDialogButtonBox::RejectRole);
    BtnQuit->setObjectName(QStringLiteral("BtnQuit"));
    layout->addWidget(buttons);
    connect(BtnPrintPage, &QPushButton::clicked, this, &TPrintCalibrationDlg::printPage);
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        // The dialog closes only after a successful save; otherwise it stays open with the message
        // shown.
        if (save())
            accept();
    });
    connect(BtnQuit, &QPushButton::clicked, this, &QDialog::reject);
    // Items were added before this connection, so loadPrinter is called once explicitly for the
    // preselected printer.
    connect(printerBox, &QComboBox::currentTextChanged, this, &TPrintCalibrationDlg::loadPrinter);
    loadPrinter();
}

void TPrintCalibrationDlg::loadPrinter()
{
    // The trimmed name is the ini key, as in save. An empty name gives the identity profile.
    const PrintCalibration c = calibrationFor(session().configPath(), printerBox->currentText().trimmed());
    offsetX->setValue(c.offsetXMm);
    offsetY->setValue(c.offsetYMm);
    // Profiles store fractions and the spin boxes show per cent, so 1.005 appears as 100.50.
    scaleX->setValue(c.scaleX * 100);
    scaleY->setValue(c.scaleY * 100);
}

PrintCalibration TPrintCalibrationDlg::calibration() const
{
    return PrintCalibration{offsetX->value(), offsetY->value(), scaleX->value() / 100, scaleY->value() / 100};
}

LaidOutDocument TPrintCalibrationDlg::calibrationDocument() const
{
    // The pointer into the optional's copy is used only during this call.
    return calibrated(calibrationPage(m_tpl ? &*m_tpl : nullptr, m_templateName), calibration());
}

bool TPrintCalibrationDlg::save()
{
    const QString printer = printerBox->currentText().trimmed();
    if (printer.isEmpty()) {
        ShowMessageBox(QStringLiteral("请选择或输入打印机名称！"), MessageKind::Warning);
        printerBox->setFocus();
        return false;
    }
    // The trimmed printer name is the same key that loadPrinter reads back.
    if (!saveCalibration(session().configPath(), printer, calibration())) {
        ShowMessageBox(QStringLiteral("不能写入文件 %1").arg(session().configPath()), MessageKind::Stop);
        return false;
    }
    return true;
}

void TPrintCalibrationDlg::printPage()
{
    const LaidOutDocument doc = calibrationDocument();
    QPrinter printer(QPrinter::HighResolution);
    // An empty printer name leaves the QPrinter on its default printer.
    if (!printerBox->currentText().trimmed().isEmpty())
        printer.setPrinterName(printerBox->currentText().trimmed());
    // The layout is set before the dialog so that it shows the document's paper. It is set again
    // afterwards so the size and orientation hold for whichever printer was picked.
    printer.setPageLayout(printPageLayout(doc));
    printer.setDocName(doc.suggestedName);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印校准页"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer.setPageLayout(printPageLayout(doc));
    QPainter painter(&printer);
    // Only the first page is painted; calibrationPage produces a single page. The painter ends the
    // job when it goes out of scope.
    paintPage(painter, doc.pages.first());
}

} // namespace velmora
