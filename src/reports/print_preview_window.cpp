#include "reports/print_preview_window.h"

#include "app/ini_file.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "reports/print_calibration.h"
#include "reports/print_calibration_dialog.h"
#include "reports/print_catalogue.h"
#include "reports/print_painter.h"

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

const QString PrintSection = QStringLiteral("Print");
const QString ExportFolderKey = QStringLiteral("ExportFolder");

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

QString formatCaption(const QString &format)
{
    return formatFilter(format).section(QLatin1Char(' '), 0, 0);
}

// `shown`: the background picture and the unprinted items, dimmed, for the screen only.
void paintDocument(QPrinter *printer, const LaidOutDocument &doc, bool shown = false)
{
    printer->setPageLayout(printPageLayout(doc));
    QPainter painter(printer);
    const int count = int(doc.pages.size());
    int from = printer->fromPage() > 0 ? printer->fromPage() : 1;
    int to = printer->toPage() > 0 ? std::min(printer->toPage(), count) : count;
    bool first = true;
    for (int page = from; page <= to; ++page) {
        if (!first)
            printer->newPage();
        first = false;
        paintPage(painter, doc.pages.at(page - 1), shown ? &doc.background : nullptr, shown);
    }
}

QPrintPreviewWidget *newPreview(QPrinter *printer, QWidget *parent)
{
    auto *preview = new QPrintPreviewWidget(printer, parent);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    return preview;
}

} // namespace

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
    TBBackground->setChecked(!doc.background.path.isEmpty() && doc.background.inPreview);
    TBBackground->setVisible(!doc.background.path.isEmpty());
    connect(TBBackground, &QAction::toggled, preview, [this] { preview->updatePreview(); });
    TBCalibrate = toolBar->addAction(QStringLiteral("校准(&C)"), this, [this] {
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

    connect(preview, &QPrintPreviewWidget::paintRequested, this, &TPrintPreviewFrm::paintPages);
    connect(preview, &QPrintPreviewWidget::previewChanged, this, &TPrintPreviewFrm::updatePageLabel);
    preview->updatePreview();
    updatePageLabel();
}

int TPrintPreviewFrm::currentPage() const
{
    return preview->currentPage();
}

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
    pageLabel->setText(QStringLiteral("第 %1 页 共 %2 页").arg(std::max(1, currentPage())).arg(pageCount()));
}

void TPrintPreviewFrm::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printPageLayout(m_doc));
    printer.setDocName(m_doc.suggestedName);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer dialog may have chosen another paper: the print keeps its own page size. The
    // chosen printer's calibration moves everything onto the boxes of its pre-printed forms.
    printer.setPageLayout(printPageLayout(m_doc));
    paintDocument(&printer, documentForPrinter(printer.printerName()));
}

QString TPrintPreviewFrm::suggestedPath(const QString &format) const
{
    const IniFile ini(session().configPath());
    QString folder = ini.value(PrintSection, ExportFolderKey);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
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
    if (path.isEmpty())
        return;
    if (exportTo(format, path)) {
        IniFile ini(session().configPath());
        ini.setValue(PrintSection, ExportFolderKey, QFileInfo(path).absolutePath());
        ini.save();
    }
}

bool TPrintPreviewFrm::exportTo(const QString &format, const QString &path)
{
    QString error;
    if (exportPrint(m_doc, format, path, nullptr, &error))
        return true;
    ShowMessageBox(error, 2);
    return false;
}

namespace {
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
    LaidOutDocument doc;
    try {
        doc = preparePrint(session().AppDir, templateName, data);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), 2);
        return;
    }
    if (!doc.warnings.isEmpty())
        ShowMessageBox(doc.warnings.join(QLatin1Char('\n')), 3);
    TPrintPreviewFrm preview(doc, parent);
    try {
        preview.setTemplate(loadTemplate(session().AppDir, templateName).tpl, templateName);
    } catch (const UserError &) {
        // It was read a moment ago; without it the calibration page has no field boxes.
    }
    runPrintWindow(preview);
}

TTemplateSourceFrm::TTemplateSourceFrm(const QString &templateName, const PrintData &data, QWidget *parent)
    : QDialog(parent), m_name(templateName), m_data(data), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("TTemplateSourceFrm"));
    setWindowTitle(QStringLiteral("报表设计 - %1.xml").arg(templateName));
    setModal(true);
    resize(1200, 800);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    TBSave = bar->addAction(QStringLiteral("保存(&S)"), this, [this] { save(); });
    TBSave->setObjectName(QStringLiteral("TBSave"));
    TBSave->setShortcut(QKeySequence::Save);
    TBDefault = bar->addAction(QStringLiteral("默认模板(&R)"), this, [this] {
        source->setPlainText(QString::fromUtf8(defaultTemplateText(m_name)));
    });
    TBDefault->setObjectName(QStringLiteral("TBDefault"));
    TBQuit = bar->addAction(QStringLiteral("退出(&Q)"), this, &QDialog::reject);
    TBQuit->setObjectName(QStringLiteral("TBQuit"));

    auto *splitter = new QSplitter(this);
    source = new QPlainTextEdit(splitter);
    source->setObjectName(QStringLiteral("source"));
    source->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    source->setFont(mono);
    preview = newPreview(&m_printer, splitter);
    splitter->addWidget(source);
    splitter->addWidget(preview);
    splitter->setSizes({550, 650});
    layout->addWidget(splitter, 1);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setContentsMargins(6, 3, 6, 3);
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);

    try {
        source->setPlainText(QString::fromUtf8(loadTemplate(session().AppDir, templateName).source));
    } catch (const TemplateError &) {
        // An unreadable or broken file is still opened, so it can be mended here.
        QFile f(filePath());
        source->setPlainText(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString::fromUtf8(defaultTemplateText(templateName)));
    }
    m_modified = false;

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, &TTemplateSourceFrm::refresh);
    connect(source, &QPlainTextEdit::textChanged, this, [this] {
        m_modified = true;
        m_timer->start();
    });
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) { paintDocument(printer, m_doc); });
    refresh();
}

QString TTemplateSourceFrm::filePath() const
{
    return templateFolder(session().AppDir) + m_name + QStringLiteral(".xml");
}

bool TTemplateSourceFrm::refresh()
{
    try {
        const QString file = QDir::toNativeSeparators(filePath());
        const PrintTemplate tpl = parseTemplate(source->toPlainText().toUtf8(), file);
        m_doc = layoutPrint(tpl, m_data, file, templateFolder(session().AppDir));
    } catch (const UserError &e) {
        statusLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
        statusLabel->setText(e.message());
        return false;
    }
    statusLabel->setStyleSheet(QString());
    statusLabel->setText(m_doc.warnings.isEmpty() ? QStringLiteral("共 %1 页").arg(m_doc.pages.size()) : m_doc.warnings.join(QLatin1Char('\n')));
    preview->updatePreview();
    return true;
}

bool TTemplateSourceFrm::save()
{
    const QByteArray text = source->toPlainText().toUtf8();
    try {
        parseTemplate(text, QDir::toNativeSeparators(filePath()));
    } catch (const TemplateError &e) {
        ShowMessageBox(e.message() + QStringLiteral("\n模板没有保存。"), 2);
        return false;
    }
    QDir().mkpath(templateFolder(session().AppDir));
    QSaveFile f(filePath());
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        ShowMessageBox(QStringLiteral("不能写入文件 %1：%2").arg(QDir::toNativeSeparators(filePath()), f.errorString()), 2);
        return false;
    }
    m_modified = false;
    statusLabel->setText(QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(filePath())));
    return true;
}

void TTemplateSourceFrm::reject()
{
    if (m_modified && ShowMessageBox(QStringLiteral("模板已修改，是否保存？"), 5) == 1 && !save())
        return;
    QDialog::reject();
}

void ShowTemplateDesign(QWidget *parent, const QString &templateName, const PrintData &data)
{
    TTemplateSourceFrm design(templateName, data, parent);
    runPrintWindow(design);
}

} // namespace velmora
