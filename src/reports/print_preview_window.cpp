/*
 * Shows a laid-out print in a modal preview dialog whose toolbar prints, exports, zooms, turns
 * pages, toggles the background picture and opens printer calibration. The preview widget asks for
 * its pages through paintRequested, which reaches paintDocument and paintPage, the same drawing
 * that printing uses. Printing builds its own QPrinter, runs the printer dialog and paints a copy
 * calibrated for the chosen printer. Exports go through exportPrint and remember their folder in
 * the config ini. ShowPrintPreview checks the print right, lays the data out and hands the dialog
 * to runPrintWindow, which either runs it modally or, while a PrintWindowWatcher exists, shows it,
 * passes it to the watcher's callback and closes it.
 */
#include "reports/print_preview_window.h"

#include "app/ini_file.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "reports/print_calibration.h"
#include "reports/print_calibration_dialog.h"
#include "reports/print_catalogue.h"
#include "reports/print_painter.h"
#include "security/rights.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QSaveFile>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

using namespace reports;

namespace {

// Ini section and key under which the folder of the last successful export is kept.
const QString PrintSection = QStringLiteral("Print");
const QString ExportFolderKey = QStringLiteral("ExportFolder");

// File-dialog filter for an export format; an unknown format gets its bare name back, with no
// pattern.
QString formatFilter(const QString &format)
{
    if (format == QLatin1String("pdf"))
        return QStringLiteral("PDF 文件 (*.pdf)");
    if (format == QLatin1String("png"))
        return QStringLiteral("PNG 图片 (*.png)");
    if (format == QLatin1String("html"))
        return QStringLiteral("网页 (*.html)");
    if (format == QLatin1String("xlsx"))
        return QStringLiteral("Excel 工作簿 (*.xlsx)");
    if (format == QLatin1String("txt"))
        return QStringLiteral("纯文本（针式打印机） (*.txt)");
    return format;
}

// The menu caption is the filter's text before the first space, e.g. "PDF 文件 (*.pdf)" gives "PDF";
// an unknown format gives its name whole.
QString formatCaption(const QString &format)
{
    return formatFilter(format).section(QLatin1Char(' '), 0, 0);
}

// `shown`: the background picture and the unprinted items, dimmed, for the screen only.
void paintDocument(QPrinter *printer, const LaidOutDocument &doc, bool shown = false)
{
    // The document's own page layout is set before the painter opens the device, so the first page
    // is already drawn at the print's size rather than the printer's current paper.
    printer->setPageLayout(printPageLayout(doc));
    QPainter painter(printer);
    const int count = int(doc.pages.size());
    // A range of 0 means the dialog set none, so every page is drawn; the end is clamped to the
    // page count, e.g. a range of 2–9 on a 5-page print draws pages 2 to 5, and an empty document
    // draws nothing.
    int from = printer->fromPage() > 0 ? printer->fromPage() : 1;
    int to = printer->toPage() > 0 ? std::min(printer->toPage(), count) : count;
    bool first = true;
    for (int page = from; page <= to; ++page) {
        // A new sheet is started only between pages; calling newPage before the first would leave
        // a blank leading sheet.
        if (!first)
            printer->newPage();
        first = false;
        // Page numbers are 1-based while the page list is 0-based.
        paintPage(painter, doc.pages.at(page - 1), shown ? &doc.background : nullptr, shown);
    }
}

// The preview opens on one page fitted to the window's width.
QPrintPreviewWidget *newPreview(QPrinter *printer, QWidget *parent)
{
    auto *preview = new QPrintPreviewWidget(printer, parent);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    return preview;
}

} // namespace

// m_printer only backs the preview widget; printing makes its own printer so dialog choices never
// change what the preview shows.
TPrintPreviewFrm::TPrintPreviewFrm(const LaidOutDocument &doc, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("TPrintPreviewFrm"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(doc.title));
    setModal(true);
    resize(1000, 760);
    m_printer.setPageLayout(printPageLayout(doc));
    m_printer.setDocName(doc.suggestedName);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolBar);
    preview = newPreview(&m_printer, this);
    layout->addWidget(preview, 1);

    TBPrint = toolBar->addAction(QStringLiteral("打印(&P)"), this, &TPrintPreviewFrm::print);
    TBPrint->setObjectName(QStringLiteral("TBPrint"));
    TBPrint->setShortcut(QKeySequence::Print);
    TBExport = new QToolButton(toolBar);
    TBExport->setObjectName(QStringLiteral("TBExport"));
    TBExport->setText(QStringLiteral("导出(&E)"));
    TBExport->setPopupMode(QToolButton::InstantPopup);
    auto *exportMenu = new QMenu(TBExport);
    // One menu entry per export format, in printFormats() order; the format is captured by value
    // so each entry exports its own.
    for (const QString &format : printFormats()) {
        QAction *a = exportMenu->addAction(formatCaption(format), this, [this, format] { exportCommand(format); });
        a->setObjectName(QStringLiteral("export_") + format);
    }
    TBExport->setMenu(exportMenu);
    toolBar->addWidget(TBExport);
    toolBar->addSeparator();
    TBFitWidth = toolBar->addAction(QStringLiteral("适合宽度(&W)"), preview, &QPrintPreviewWidget::fitToWidth);
    TBFitPage = toolBar->addAction(QStringLiteral("整页(&F)"), preview, &QPrintPreviewWidget::fitInView);
    TBActualSize = toolBar->addAction(QStringLiteral("100%(&A)"), this, [this] {
        preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        // The preview's zoom factor 1 shows the page at the screen's resolution: 100 %.
        preview->setZoomFactor(1.0);
    });
    toolBar->addAction(QStringLiteral("放大"), preview, [this] { preview->zoomIn(); })->setShortcut(QKeySequence::ZoomIn);
    toolBar->addAction(QStringLiteral("缩小"), preview, [this] { preview->zoomOut(); })->setShortcut(QKeySequence::ZoomOut);
    toolBar->addSeparator();
    // showPage ignores pages outside 1…pageCount, so PgUp on the first page and PgDn on the last
    // do nothing.
    TBPrevious = toolBar->addAction(QStringLiteral("上一页"), this, [this] { showPage(currentPage() - 1); });
    TBPrevious->setShortcut(Qt::Key_PageUp);
    TBNext = toolBar->addAction(QStringLiteral("下一页"), this, [this] { showPage(currentPage() + 1); });
    TBNext->setShortcut(Qt::Key_PageDown);
    pageLabel = new QLabel(toolBar);
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    pageLabel->setContentsMargins(8, 0, 8, 0);
    toolBar->addWidget(pageLabel);
    toolBar->addSeparator();
    TBBackground = toolBar->addAction(QStringLiteral("底图(&B)"));
    TBBackground->setObjectName(QStringLiteral("TBBackground"));
    TBBackground->setCheckable(true);
    TBBackground->setToolTip(QStringLiteral("显示套打底图和不打印的元素（只在屏幕上，不打印）"));
    // The toggle starts checked only when a background picture exists and the document asks for it
    // in the preview; with no picture the button is hidden.
    TBBackground->setChecked(!doc.background.path.isEmpty() && doc.background.inPreview);
    TBBackground->setVisible(!doc.background.path.isEmpty());
    // Repainting reruns paintPages, which reads the toggle's new state.
    connect(TBBackground, &QAction::toggled, preview, [this] { preview->updatePreview(); });
    TBCalibrate = toolBar->addAction(QStringLiteral("校准(&C)"), this, [this] {
        // The calibration dialog gets the template only if setTemplate was called; otherwise it
        // receives nullptr.
        TPrintCalibrationDlg dialog(m_tpl ? &*m_tpl : nullptr, m_templateName, this);
        dialog.exec();
    });
    TBCalibrate->setObjectName(QStringLiteral("TBCalibrate"));
    toolBar->addSeparator();
    TBQuit = toolBar->addAction(QStringLiteral("退出(&Q)"), this, &QDialog::reject);
    TBQuit->setObjectName(QStringLiteral("TBQuit"));
    TBFitWidth->setObjectName(QStringLiteral("TBFitWidth"));
    TBFitPage->setObjectName(QStringLiteral("TBFitPage"));
    TBActualSize->setObjectName(QStringLiteral("TBActualSize"));
    TBPrevious->setObjectName(QStringLiteral("TBPrevious"));
    TBNext->setObjectName(QStringLiteral("TBNext"));

    // The preview calls paintPages whenever it needs its pages again; each re-render also
    // refreshes the page label.
    connect(preview, &QPrintPreviewWidget::paintRequested, this, &TPrintPreviewFrm::paintPages);
    connect(preview, &QPrintPreviewWidget::previewChanged, this, &TPrintPreviewFrm::updatePageLabel);
    preview->updatePreview();
    updatePageLabel();
}

int TPrintPreviewFrm::currentPage() const
{
    return preview->currentPage();
}

// The background picture and the unprinted items are drawn only while the toggle is checked, and
// only here, never on paper.
void TPrintPreviewFrm::paintPages(QPrinter *printer)
{
    paintDocument(printer, m_doc, TBBackground->isChecked());
}

void TPrintPreviewFrm::setTemplate(const PrintTemplate &tpl, const QString &name)
{
    m_tpl = tpl;
    m_templateName = name;
}

LaidOutDocument TPrintPreviewFrm::documentForPrinter(const QString &printerName) const
{
    // Returns a calibrated copy; m_doc stays as laid out, so the preview never shows a printer's
    // offsets.
    return calibrated(m_doc, calibrationFor(session().configPath(), printerName));
}

void TPrintPreviewFrm::showPage(int page)
{
    if (page < 1 || page > pageCount())
        return;
    preview->setCurrentPage(page);
    updatePageLabel();
}

void TPrintPreviewFrm::updatePageLabel()
{
    // max(1, …) keeps the label from reading page 0, e.g. an empty print reads "第 1 页 共 0 页".
    pageLabel->setText(QStringLiteral("第 %1 页 共 %2 页").arg(std::max(1, currentPage())).arg(pageCount()));
}

void TPrintPreviewFrm::print()
{
    // A fresh high-resolution printer for each print keeps the dialog's printer, copies and range
    // out of the preview's printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printPageLayout(m_doc));
    printer.setDocName(m_doc.suggestedName);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The range the user can type is bounded by the print's own page count.
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer dialog may have chosen another paper: the print keeps its own page size. The
    // chosen printer's calibration moves everything onto the boxes of its pre-printed forms.
    printer.setPageLayout(printPageLayout(m_doc));
    // Drawn with the default shown=false, so the paper gets neither the background picture nor
    // unprinted items.
    paintDocument(&printer, documentForPrinter(printer.printerName()));
}

QString TPrintPreviewFrm::suggestedPath(const QString &format) const
{
    // The remembered folder is used only while it still exists as a directory; otherwise the home
    // folder.
    const IniFile ini(session().configPath());
    QString folder = ini.value(PrintSection, ExportFolderKey);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Characters not allowed in file names become underscores, e.g. a number "A/B:1" suggests
    // "A_B_1.pdf".
    QString name = m_doc.suggestedName.isEmpty() ? m_doc.title : m_doc.suggestedName;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : name) {
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    }
    return QDir(folder).filePath(name + QLatin1Char('.') + format);
}

void TPrintPreviewFrm::exportCommand(const QString &format)
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), suggestedPath(format), formatFilter(format));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The folder is remembered only after a successful export, so a failed one leaves the previous
    // choice.
    if (exportTo(format, path)) {
        IniFile ini(session().configPath());
        ini.setValue(PrintSection, ExportFolderKey, QFileInfo(path).absolutePath());
        ini.save();
    }
}

bool TPrintPreviewFrm::exportTo(const QString &format, const QString &path)
{
    QString error;
    // The list of written files is not needed here; on failure the error text is shown and false
    // returned.
    if (exportPrint(m_doc, format, path, nullptr, &error))
        return true;
    ShowMessageBox(error, MessageKind::Stop);
    return false;
}

namespace {
// At most one watcher is active: the most recently constructed one, cleared again by its
// destructor.
PrintWindowWatcher *watcher = nullptr;
}

PrintWindowWatcher::PrintWindowWatcher(std::function<void(QDialog *)> onWindow) : m_onWindow(std::move(onWindow))
{
    watcher = this;
}

PrintWindowWatcher::~PrintWindowWatcher()
{
    watcher = nullptr;
}

// With no watcher the window runs modally; with one it is counted, shown, given to the callback
// and closed, so the call returns while the caller's dialog is still alive.
void runPrintWindow(QDialog &window)
{
    if (!watcher) {
        window.exec();
        return;
    }
    ++watcher->m_windows;
    window.show();
    watcher->m_onWindow(&window);
    window.close();
}

void ShowPrintPreview(QWidget *parent, const QString &templateName, const PrintData &data)
{
    // Every print of the desktop comes here: the 打印 right on the module printed.
    if (const OpenRightCheck check = CheckPrintRight(data.rows.code()); !check.allowed) {
        ShowMessageBox(check.refusal, MessageKind::Stop);
        return;
    }
    LaidOutDocument doc;
    try {
        // Template and layout errors arrive as UserError; the message is shown and no preview
        // opens.
        doc = preparePrint(session().AppDir, templateName, data);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    // Layout warnings are shown first, all in one box joined by newlines, and the preview still
    // opens.
    if (!doc.warnings.isEmpty())
        ShowMessageBox(doc.warnings.join(QLatin1Char('\n')), MessageKind::Warning);
    TPrintPreviewFrm preview(doc, parent);
    try {
        // The template is loaded a second time only for the calibration dialog; if that fails the
        // preview still runs without it.
        preview.setTemplate(loadTemplate(session().AppDir, templateName).tpl, templateName);
    } catch (const UserError &) {
        // It was read a moment ago; without it the calibration page has no field boxes.
    }
    runPrintWindow(preview);
}

void ShowTemplateDesign(QWidget *parent, const QString &templateName, const PrintData &data)
{
    // The designer runs through runPrintWindow too, so a watcher sees it the same way as the
    // preview.
    TReportDesignFrm design(templateName, data, parent);
    runPrintWindow(design);
}

} // namespace velmora
