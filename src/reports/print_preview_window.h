#pragma once

#include "app/print_button_widget.h"
#include "reports/print_design_window.h"
#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

namespace velmora {

// The preview every print opens: the pages as the paper and the files will have them, zoom (fit width,
// fit page, 100 %), page up and down, print through the printer dialog (printer, copies, range) and
// export to a file. Ctrl+P prints, Esc closes, PgUp/PgDn turn the pages.
class TPrintPreviewFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TPrintPreviewFrm(const reports::LaidOutDocument &doc, QWidget *parent = nullptr);

    QToolBar *toolBar = nullptr;
    QAction *TBPrint = nullptr;
    QToolButton *TBExport = nullptr;
    QAction *TBFitWidth = nullptr;
    QAction *TBFitPage = nullptr;
    QAction *TBActualSize = nullptr;
    QAction *TBPrevious = nullptr;
    QAction *TBNext = nullptr;
    QAction *TBQuit = nullptr;
    QAction *TBBackground = nullptr; // 底图: the form's scan and the unprinted labels, dimmed
    QAction *TBCalibrate = nullptr;
    QLabel *pageLabel = nullptr;
    QPrintPreviewWidget *preview = nullptr;

    // The template the print came from, for the calibration page's field boxes.
    void setTemplate(const reports::PrintTemplate &tpl, const QString &name);
    int currentPage() const;
    // What the printer of that name gets: the print moved by its calibration profile.
    reports::LaidOutDocument documentForPrinter(const QString &printerName) const;
    int pageCount() const { return int(m_doc.pages.size()); }
    // Writes the print in a format of reports::printFormats(); false with the reason shown.
    bool exportTo(const QString &format, const QString &path);
    // The file name the export dialog suggests: the remembered folder and the document number or title.
    QString suggestedPath(const QString &format) const;

private:
    void paintPages(QPrinter *printer);
    void print();
    void exportCommand(const QString &format);
    void showPage(int page);
    void updatePageLabel();

    reports::LaidOutDocument m_doc;
    QPrinter m_printer;
    std::optional<reports::PrintTemplate> m_tpl;
    QString m_templateName;
};

// While one exists, the print windows (preview and design) are shown without waiting for them: each is
// handed to onWindow and closed afterwards. Tests look at the windows this way.
class PrintWindowWatcher
{
public:
    explicit PrintWindowWatcher(std::function<void(QDialog *window)> onWindow);
    ~PrintWindowWatcher();
    PrintWindowWatcher(const PrintWindowWatcher &) = delete;
    PrintWindowWatcher &operator=(const PrintWindowWatcher &) = delete;
    int windows() const { return m_windows; }

private:
    friend void runPrintWindow(QDialog &window);
    std::function<void(QDialog *)> m_onWindow;
    int m_windows = 0;
};

// Runs a print window modally, or hands it to the watcher.
void runPrintWindow(QDialog &window);

// The print commands of every window. Loads the template (the user's file in reports/ or the
// default), lays the data out and opens the preview; a template error is shown and nothing printed.
void ShowPrintPreview(QWidget *parent, const QString &templateName, const reports::PrintData &data);

// The design twin of every print command opens the designer; its source pane is what the first
// design window (the template's source beside a live preview) was.
using TTemplateSourceFrm = TReportDesignFrm;

void ShowTemplateDesign(QWidget *parent, const QString &templateName, const reports::PrintData &data);

} // namespace velmora
