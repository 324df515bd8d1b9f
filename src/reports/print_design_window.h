#pragma once

#include "reports/print_design.h"
#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QDialog>
#include <QPrinter>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace velmora {

class TDesignCanvas;
class TDesignFieldTree;

// 报表设计: the designer every design twin opens on its print's template and current data. The sheet
// in millimetres (TDesignCanvas), the field list, a property inspector (element, band, page,
// background), the template's source and a live preview, all kept in step; undo and redo for every
// change; saved to reports/<name>.xml of the program folder (the previous file kept as .bak), 另存为,
// and 恢复默认模板.
class TReportDesignFrm : public QDialog
{
    Q_OBJECT

public:
    TReportDesignFrm(const QString &templateName, const reports::PrintData &data, QWidget *parent = nullptr);

    QAction *TBSave = nullptr;
    QAction *TBSaveAs = nullptr;
    QAction *TBDefault = nullptr;
    QAction *TBUndo = nullptr;
    QAction *TBRedo = nullptr;
    QAction *TBCopy = nullptr;
    QAction *TBPaste = nullptr;
    QAction *TBDelete = nullptr;
    QAction *TBText = nullptr;
    QAction *TBLine = nullptr;
    QAction *TBBox = nullptr;
    QAction *TBBarcode = nullptr;
    QAction *TBAlignLeft = nullptr;
    QAction *TBAlignRight = nullptr;
    QAction *TBAlignTop = nullptr;
    QAction *TBAlignBottom = nullptr;
    QAction *TBSameWidth = nullptr;
    QAction *TBSameHeight = nullptr;
    QAction *TBDistributeH = nullptr;
    QAction *TBDistributeV = nullptr;
    QAction *TBBackground = nullptr;
    QAction *TBCalibrate = nullptr;
    QAction *TBQuit = nullptr;
    QComboBox *gridBox = nullptr;
    QComboBox *zoomBox = nullptr;

    TDesignCanvas *canvas = nullptr;
    TDesignFieldTree *fieldList = nullptr;
    QPlainTextEdit *source = nullptr;
    QPrintPreviewWidget *preview = nullptr;
    QLabel *statusLabel = nullptr;
    QTabWidget *inspector = nullptr;

    // Inspector: the element (geometry of the first chosen, the rest for every chosen one).
    QDoubleSpinBox *propX = nullptr, *propY = nullptr, *propW = nullptr, *propH = nullptr;
    QLineEdit *propText = nullptr;
    QComboBox *propFont = nullptr;
    QDoubleSpinBox *propSize = nullptr;
    QCheckBox *propBold = nullptr;
    QLineEdit *propColor = nullptr;
    QComboBox *propAlign = nullptr, *propVAlign = nullptr;
    QCheckBox *propWrap = nullptr;
    QCheckBox *frameLeft = nullptr, *frameTop = nullptr, *frameRight = nullptr, *frameBottom = nullptr;
    QDoubleSpinBox *propLineWidth = nullptr;
    QCheckBox *propPrint = nullptr;
    // The current band.
    QLabel *bandLabel = nullptr;
    QDoubleSpinBox *bandHeight = nullptr;
    QCheckBox *bandRepeat = nullptr, *bandFill = nullptr;
    QDoubleSpinBox *bandReserve = nullptr;
    QSpinBox *bandRows = nullptr;
    // The page.
    QComboBox *pagePreset = nullptr;
    QDoubleSpinBox *pageWidth = nullptr, *pageHeight = nullptr;
    QComboBox *pageOrientation = nullptr;
    QDoubleSpinBox *marginLeft = nullptr, *marginRight = nullptr, *marginTop = nullptr, *marginBottom = nullptr;
    // The scanned form.
    QLineEdit *bgFile = nullptr;
    QPushButton *bgChoose = nullptr, *bgClear = nullptr;
    QDoubleSpinBox *bgX = nullptr, *bgY = nullptr, *bgW = nullptr, *bgH = nullptr, *bgOpacity = nullptr;
    QCheckBox *bgPreview = nullptr;

    const reports::PrintTemplate &designTemplate() const { return m_history.current(); }
    const reports::TemplateHistory &history() const { return m_history; }
    // Records a change (one undo step) and shows it everywhere; false when nothing changed.
    bool apply(const reports::PrintTemplate &tpl, const QString &label);
    void undo();
    void redo();
    // Takes over what was typed in the source pane and lays the preview out again; false (and the
    // reason in the status line) for a broken template.
    bool refresh();
    // Writes the template to its file, the previous file kept as .bak; false with the reason shown.
    bool save();
    // Writes to another file and goes on editing that one.
    bool saveAs(const QString &path);
    // Goes back to the built-in default (an undoable change, saved with 保存).
    void restoreDefault();
    // Inserts a text element in the current band (the field list's Enter and double click).
    void insertText(const QString &text);
    QString filePath() const { return m_path; }
    const reports::LaidOutDocument &laidOut() const { return m_doc; }

protected:
    void reject() override;

private:
    void buildInspector();
    void showTemplate(); // canvas, source, inspector and preview after a change
    void showProperties();
    void updateActions();
    void relayout();
    void editElements(const QString &label, const std::function<void(reports::PrintElement &)> &edit);
    void editGeometry();
    void editBand(const QString &label, const std::function<void(reports::PrintBand &)> &edit);
    void editPage(const QString &label, const std::function<void(reports::PageSetup &)> &edit);
    void editBackground(const QString &label, const std::function<void(reports::PrintBackground &)> &edit);
    void addElement(reports::ElementKind kind);
    void copy();
    void paste();
    void chooseBackground();
    bool writeFile(const QString &path);
    reports::PageBackground resolvedBackground() const;

    QString m_name;
    QString m_path;
    reports::PrintData m_data;
    reports::TemplateHistory m_history;
    reports::LaidOutDocument m_doc;
    QPrinter m_printer;
    QTimer *m_sourceTimer = nullptr;
    bool m_sourceEdited = false;
    bool m_updating = false;
    QByteArray m_clipboard;
};

} // namespace velmora
