/*
 * Builds the modal designer for print templates. The left side holds a field tree and a four-tab
 * inspector, the middle holds a sheet in a scroll area, and the right side holds a print preview
 * and the raw XML source. Every edit works the same way, whether it comes from the sheet, the
 * inspector, a toolbar action or the source pane: it copies the committed template, changes the
 * copy and passes it to apply(). apply() commits the copy to m_history and calls showTemplate(),
 * which redraws the sheet, rewrites the source, refills the inspector and relays out the preview.
 * m_updating is set whenever the code fills widgets itself, so their change signals are not taken
 * back as edits. Text typed into the source sets m_sourceEdited and is parsed only after a 400 ms
 * pause or before a save.
 */
#include "reports/print_design_window.h"

#include "app/message_box_dialog.h"
#include "app/session.h"
#include "reports/print_calibration_dialog.h"
#include "reports/print_catalogue.h"
#include "reports/print_design_canvas_widget.h"
#include "reports/print_painter.h"
#include "reports/print_preview_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora {

using namespace reports;

namespace {

// Creates a millimetre spin box with one decimal and a 0.5 step. Keyboard tracking is off, so
// valueChanged fires once a typed number is finished rather than on each digit. Each valueChanged
// ends in apply(), so one typed value gives one commit.
QDoubleSpinBox *mmSpin(QWidget *parent, const char *name, double min = 0, double max = 2000)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setSuffix(QStringLiteral(" 毫米"));
    spin->setKeyboardTracking(false);
    return spin;
}

// Creates a check box with the given caption and sets its object name from the Latin-1 name.
QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// Builds all widgets, loads the named template and shows it. The order of steps matters. The
// inspector must exist before the first showTemplate() fills it. The history is reset before any
// signal is connected. The source text is set under m_updating, so its textChanged is not counted
// as a user edit.
TReportDesignFrm::TReportDesignFrm(const QString &templateName, const PrintData &data, QWidget *parent)
    : QDialog(parent), m_name(templateName), m_data(data), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("TReportDesignFrm"));
    setModal(true);
    resize(1360, 860);
    // The template's XML file in the program's template folder. It is used in the title, in
    // messages, as the save target and as the starting point of the Save As dialog.
    m_path = templateFolder(session().AppDir) + templateName + QStringLiteral(".xml");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *bar2 = new QToolBar(this);
    bar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    layout->addWidget(bar2);

    // Adds a text-only action to the given toolbar, wires it to a slot lambda and names it, so
    // each toolbar entry below takes one call.
    auto action = [this](QToolBar *on, const char *name, const QString &caption, auto slot) {
        QAction *a = on->addAction(caption, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    TBSave = action(bar, "TBSave", QStringLiteral("保存(&S)"), [this] { save(); });
    TBSave->setShortcut(QKeySequence::Save);
    TBSaveAs = action(bar, "TBSaveAs", QStringLiteral("另存为(&A)"), [this] {
        // The dialog opens on the current file. An empty result means the user cancelled, and
        // nothing is saved.
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), m_path, QStringLiteral("打印模板 (*.xml)"));
        if (!path.isEmpty())
            saveAs(path);
    });
    TBSaveAs->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    TBDefault = action(bar, "TBDefault", QStringLiteral("恢复默认模板(&R)"), [this] {
        // Only the answer 1 from the yes/no box restores. The restore goes through apply(), so it
        // becomes an undo step and reaches the file only when saved.
        if (ShowMessageBox(QStringLiteral("恢复为程序内的默认模板？（可以撤销；保存后生效）"), MessageKind::YesNo, 2) == 1)
            restoreDefault();
    });
    bar->addSeparator();
    TBUndo = action(bar, "TBUndo", QStringLiteral("撤销(&U)"), [this] { undo(); });
    TBUndo->setShortcut(QKeySequence::Undo);
    TBRedo = action(bar, "TBRedo", QStringLiteral("重做(&Y)"), [this] { redo(); });
    TBRedo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    bar->addSeparator();
    TBCopy = action(bar, "TBCopy", QStringLiteral("复制"), [this] { copy(); });
    TBPaste = action(bar, "TBPaste", QStringLiteral("粘贴"), [this] { paste(); });
    TBDelete = action(bar, "TBDelete", QStringLiteral("删除"), [this] {
        // Deletes the chosen elements on a copy. The selection is emptied before the copy is
        // applied, so no chosen reference outlives the deleted elements.
        PrintTemplate t = designTemplate();
        if (deleteElements(t, canvas->selection())) {
            canvas->setSelection({});
            apply(t, QStringLiteral("删除"));
        }
    });
    bar->addSeparator();
    TBText = action(bar, "TBText", QStringLiteral("文本(&T)"), [this] { addElement(ElementKind::Text); });
    TBLine = action(bar, "TBLine", QStringLiteral("线条(&L)"), [this] { addElement(ElementKind::Line); });
    TBBox = action(bar, "TBBox", QStringLiteral("方框(&K)"), [this] { addElement(ElementKind::Box); });
    TBBarcode = action(bar, "TBBarcode", QStringLiteral("条码(&C)"), [this] { addElement(ElementKind::Barcode); });
    bar->addSeparator();
    // The same slot both shows and hides the background: resolvedBackground() returns an empty
    // background while this action is unchecked.
    TBBackground = action(bar, "TBBackground", QStringLiteral("显示底图(&B)"), [this] { canvas->setBackground(resolvedBackground()); });
    TBBackground->setCheckable(true);
    TBBackground->setChecked(true);
    TBCalibrate = action(bar, "TBCalibrate", QStringLiteral("打印校准(&C)"), [this] {
        // The calibration dialog receives the template being designed and the current template
        // name, and runs modally over this window.
        TPrintCalibrationDlg dialog(&designTemplate(), m_name, this);
        dialog.exec();
    });
    bar->addSeparator();
    TBQuit = action(bar, "TBQuit", QStringLiteral("退出(&Q)"), [this] { reject(); });

    // Shared body of the four align actions. The chosen elements are aligned on a copy, which is
    // applied only when alignElements returns true, so a refused alignment leaves no undo step.
    auto align = [this](AlignEdge edge, const QString &label) {
        PrintTemplate t = designTemplate();
        if (alignElements(t, canvas->selection(), edge))
            apply(t, label);
    };
    // [=] copies the local align lambda into each slot, so the slots keep working after the
    // constructor has returned and the local is gone.
    TBAlignLeft = action(bar2, "TBAlignLeft", QStringLiteral("左对齐"), [=] { align(AlignEdge::Left, QStringLiteral("左对齐")); });
    TBAlignRight = action(bar2, "TBAlignRight", QStringLiteral("右对齐"), [=] { align(AlignEdge::Right, QStringLiteral("右对齐")); });
    TBAlignTop = action(bar2, "TBAlignTop", QStringLiteral("顶端对齐"), [=] { align(AlignEdge::Top, QStringLiteral("顶端对齐")); });
    TBAlignBottom =
        action(bar2, "TBAlignBottom", QStringLiteral("底端对齐"), [=] { align(AlignEdge::Bottom, QStringLiteral("底端对齐")); });
    // Same pattern as align, for making the chosen elements equal in width or height.
    auto size = [this](SizeSide side, const QString &label) {
        PrintTemplate t = designTemplate();
        if (sameSize(t, canvas->selection(), side))
            apply(t, label);
    };
    TBSameWidth = action(bar2, "TBSameWidth", QStringLiteral("同宽"), [=] { size(SizeSide::Width, QStringLiteral("同宽")); });
    TBSameHeight = action(bar2, "TBSameHeight", QStringLiteral("同高"), [=] { size(SizeSide::Height, QStringLiteral("同高")); });
    // Same pattern for spacing the chosen elements evenly along one axis.
    auto spread = [this](Axis axis, const QString &label) {
        PrintTemplate t = designTemplate();
        if (distribute(t, canvas->selection(), axis))
            apply(t, label);
    };
    TBDistributeH =
        action(bar2, "TBDistributeH", QStringLiteral("横向等距"), [=] { spread(Axis::Horizontal, QStringLiteral("横向等距")); });
    TBDistributeV = action(bar2, "TBDistributeV", QStringLiteral("纵向等距"), [=] { spread(Axis::Vertical, QStringLiteral("纵向等距")); });
    bar2->addSeparator();
    bar2->addWidget(new QLabel(QStringLiteral(" 网格："), bar2));
    // Each item stores the grid step in millimetres as its data. The last item stores 0.0, which
    // the sheet receives as its grid when snapping is off.
    gridBox = new QComboBox(bar2);
    gridBox->setObjectName(QStringLiteral("gridBox"));
    gridBox->addItem(QStringLiteral("0.5 毫米"), 0.5);
    gridBox->addItem(QStringLiteral("1 毫米"), 1.0);
    gridBox->addItem(QStringLiteral("5 毫米"), 5.0);
    gridBox->addItem(QStringLiteral("不对齐"), 0.0);
    // Index 1, the 1 mm grid, is the starting grid.
    gridBox->setCurrentIndex(1);
    bar2->addWidget(gridBox);
    bar2->addWidget(new QLabel(QStringLiteral(" 缩放："), bar2));
    zoomBox = new QComboBox(bar2);
    zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // Item data is the zoom factor, e.g. 150 is stored as 1.5. Index 2 (100 %) is the starting
    // zoom.
    for (int z : {50, 75, 100, 125, 150, 200, 300, 400})
        zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    zoomBox->setCurrentIndex(2);
    bar2->addWidget(zoomBox);

    // Field list and inspector | the sheet | source and preview.
    auto *splitter = new QSplitter(this);
    auto *leftSide = new QSplitter(Qt::Vertical, splitter);
    fieldList = new TDesignFieldTree(leftSide);
    // The field tree is filled from designFields of the print data given to the dialog.
    fieldList->setFields(designFields(data));
    inspector = new QTabWidget(leftSide);
    inspector->setObjectName(QStringLiteral("inspector"));
    leftSide->addWidget(fieldList);
    leftSide->addWidget(inspector);
    leftSide->setSizes({300, 500});
    auto *scroll = new QScrollArea(splitter);
    scroll->setObjectName(QStringLiteral("canvasArea"));
    canvas = new TDesignCanvas(scroll);
    scroll->setWidget(canvas);
    // The scroll area keeps the sheet at the sheet's own size. A zoom change therefore scrolls
    // further instead of squeezing the sheet into the view.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *rightSide = new QTabWidget(splitter);
    rightSide->setObjectName(QStringLiteral("sourceAndPreview"));
    source = new QPlainTextEdit(rightSide);
    source->setObjectName(QStringLiteral("source"));
    source->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    source->setFont(mono);
    // The preview draws on m_printer, which the initializer list created in high-resolution mode.
    // Its pages come from the paintRequested handler below.
    preview = new QPrintPreviewWidget(&m_printer, rightSide);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    rightSide->addTab(preview, QStringLiteral("预览(&V)"));
    rightSide->addTab(source, QStringLiteral("源文件(&X)"));
    splitter->addWidget(leftSide);
    splitter->addWidget(scroll);
    splitter->addWidget(rightSide);
    splitter->setSizes({270, 680, 410});
    layout->addWidget(splitter, 1);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setContentsMargins(6, 3, 6, 3);
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);
    // Runs once inspector and statusLabel exist, since the tabs are added to inspector and the
    // slots write to statusLabel.
    buildInspector();

    // Copy, paste, delete and the arrow keys act on the sheet when it has the focus, so the same keys
    // keep their meaning in the source and the inspector.
    TBCopy->setShortcut(QKeySequence::Copy);
    TBPaste->setShortcut(QKeySequence::Paste);
    TBDelete->setShortcut(QKeySequence::Delete);
    // Qt delivers a WidgetShortcut only to actions added to the focused widget. Each action is
    // therefore also added to the canvas.
    for (QAction *a : {TBCopy, TBPaste, TBDelete}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        canvas->addAction(a);
    }

    QByteArray text;
    try {
        // On success, the source pane shows the file's bytes as read, and the history starts from
        // the parsed template.
        const LoadedTemplate loaded = loadTemplate(session().AppDir, templateName);
        text = loaded.source;
        m_history.reset(loaded.tpl);
    } catch (const TemplateError &e) {
        // A broken file is still opened, so it can be mended in the source pane.
        QFile f(m_path);
        // The source pane gets the broken file's text if it can be read, otherwise the built-in
        // default text. The history starts from the default template, so the sheet always has a
        // valid template to draw.
        text = f.open(QIODevice::ReadOnly) ? f.readAll() : defaultTemplateText(templateName);
        m_history.reset(parseTemplate(defaultTemplateText(templateName), templateName));
        // Setting this flag keeps showTemplate() from overwriting the broken text. It also makes
        // the refresh() at the end of the constructor parse the pane, so the error stays on the
        // status line until the text is mended.
        m_sourceEdited = true;
        statusLabel->setText(e.message());
    }

    connect(canvas, &TDesignCanvas::changed, this, [this](const PrintTemplate &t, const QString &label) {
        // When apply() refuses the sheet's edit, the sheet is reset to the committed template, so
        // it never shows a change that is not in the history.
        if (!apply(t, label))
            canvas->setTemplate(designTemplate());
    });
    connect(canvas, &TDesignCanvas::selectionChanged, this, [this] {
        showProperties();
        updateActions();
    });
    connect(fieldList, &TDesignFieldTree::insertRequested, this, &TReportDesignFrm::insertText);
    // The combo boxes' data is passed straight to the sheet as the grid step or the zoom factor.
    connect(gridBox, &QComboBox::currentIndexChanged, this, [this] { canvas->setGrid(gridBox->currentData().toDouble()); });
    connect(zoomBox, &QComboBox::currentIndexChanged, this, [this] { canvas->setZoom(zoomBox->currentData().toDouble()); });
    m_sourceTimer = new QTimer(this);
    m_sourceTimer->setSingleShot(true);
    // Each keystroke restarts this single-shot timer, so the source is parsed only after a pause.
    // For example, five keystrokes 100 ms apart give a single refresh() 400 ms after the last one.
    m_sourceTimer->setInterval(400);
    connect(m_sourceTimer, &QTimer::timeout, this, &TReportDesignFrm::refresh);
    connect(source, &QPlainTextEdit::textChanged, this, [this] {
        // Text written into the pane by the code itself is ignored here.
        if (m_updating)
            return;
        m_sourceEdited = true;
        m_sourceTimer->start();
    });
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        // Paints the laid-out document m_doc, not the template. The page layout is set before the
        // painter begins on the printer, and every page after the first starts with newPage(). The
        // background is handed over only when m_doc marks it for the preview.
        printer->setPageLayout(printPageLayout(m_doc));
        QPainter painter(printer);
        const PageBackground *background = m_doc.background.inPreview ? &m_doc.background : nullptr;
        for (int i = 0; i < m_doc.pages.size(); ++i) {
            if (i > 0)
                printer->newPage();
            paintPage(painter, m_doc.pages.at(i), background, false);
        }
    });

    // The starting grid is pushed by hand. currentIndexChanged was connected after
    // setCurrentIndex(1), so it never fired for that choice.
    canvas->setGrid(gridBox->currentData().toDouble());
    m_updating = true;
    source->setPlainText(QString::fromUtf8(text));
    m_updating = false;
    // showTemplate() draws the committed template. When loading failed, refresh() then parses the
    // pane and shows its error.
    showTemplate();
    if (m_sourceEdited)
        refresh();
    canvas->setFocus();
}

// Creates the inspector tabs in order: element, band, page and background. showProperties()
// enables tabs by index 0 and 1, so the element and band tabs must stay first and second. Each
// control is connected to an edit helper that changes a copy of the template and applies it, and
// each helper drops the change while m_updating is set.
void TReportDesignFrm::buildInspector()
{
    // 元素
    auto *element = new QWidget(inspector);
    auto *ef = new QFormLayout(element);
    propX = mmSpin(element, "propX");
    propY = mmSpin(element, "propY");
    // Width and height accept values down to -2000, unlike left and top.
    propW = mmSpin(element, "propW", -2000);
    propH = mmSpin(element, "propH", -2000);
    ef->addRow(QStringLiteral("左(&X)："), propX);
    ef->addRow(QStringLiteral("上(&Y)："), propY);
    ef->addRow(QStringLiteral("宽(&W)："), propW);
    ef->addRow(QStringLiteral("高(&H)："), propH);
    propText = new QLineEdit(element);
    propText->setObjectName(QStringLiteral("propText"));
    propText->setToolTip(QStringLiteral("文字，方括号内是表达式：[H.\"品名\"]、[num_str(H.\"总金额\")]、[Page]"));
    ef->addRow(QStringLiteral("文本/表达式(&E)："), propText);
    propFont = new QComboBox(element);
    propFont->setObjectName(QStringLiteral("propFont"));
    propFont->setEditable(true);
    // The empty first entry lets the font family be cleared from the chosen elements.
    propFont->addItems({QString(), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("宋体"),
                        QStringLiteral("黑体")});
    ef->addRow(QStringLiteral("字体(&F)："), propFont);
    propSize = new QDoubleSpinBox(element);
    propSize->setObjectName(QStringLiteral("propSize"));
    propSize->setRange(0, 200);
    propSize->setDecimals(1);
    propSize->setSpecialValueText(QStringLiteral("默认"));
    propSize->setKeyboardTracking(false);
    ef->addRow(QStringLiteral("字号："), propSize);
    propBold = check(element, "propBold", QStringLiteral("粗体"));
    propWrap = check(element, "propWrap", QStringLiteral("自动换行"));
    auto *styleRow = new QHBoxLayout;
    styleRow->addWidget(propBold);
    styleRow->addWidget(propWrap);
    ef->addRow(QString(), styleRow);
    propColor = new QLineEdit(element);
    propColor->setObjectName(QStringLiteral("propColor"));
    propColor->setPlaceholderText(QStringLiteral("#rrggbb，空为黑色"));
    ef->addRow(QStringLiteral("颜色："), propColor);
    propAlign = new QComboBox(element);
    propAlign->setObjectName(QStringLiteral("propAlign"));
    propAlign->addItems({QStringLiteral("左"), QStringLiteral("居中"), QStringLiteral("右")});
    propVAlign = new QComboBox(element);
    propVAlign->setObjectName(QStringLiteral("propVAlign"));
    propVAlign->addItems({QStringLiteral("上"), QStringLiteral("居中"), QStringLiteral("下")});
    auto *alignRow = new QHBoxLayout;
    alignRow->addWidget(propAlign);
    alignRow->addWidget(propVAlign);
    ef->addRow(QStringLiteral("对齐(&G)："), alignRow);
    frameLeft = check(element, "frameLeft", QStringLiteral("左"));
    frameTop = check(element, "frameTop", QStringLiteral("上"));
    frameRight = check(element, "frameRight", QStringLiteral("右"));
    frameBottom = check(element, "frameBottom", QStringLiteral("下"));
    auto *frameRow = new QHBoxLayout;
    for (QCheckBox *b : {frameLeft, frameTop, frameRight, frameBottom})
        frameRow->addWidget(b);
    ef->addRow(QStringLiteral("边框线："), frameRow);
    propLineWidth = mmSpin(element, "propLineWidth", 0.1, 5);
    propLineWidth->setSingleStep(0.1);
    ef->addRow(QStringLiteral("线宽："), propLineWidth);
    propPrint = check(element, "propPrint", QStringLiteral("打印（不勾选：表格上已印有，只设计不打印）"));
    ef->addRow(QString(), propPrint);
    inspector->addTab(element, QStringLiteral("元素"));

    // All four geometry boxes share one slot, which writes the whole rectangle of the first chosen
    // element.
    connect(propX, &QDoubleSpinBox::valueChanged, this, &TReportDesignFrm::editGeometry);
    connect(propY, &QDoubleSpinBox::valueChanged, this, &TReportDesignFrm::editGeometry);
    connect(propW, &QDoubleSpinBox::valueChanged, this, &TReportDesignFrm::editGeometry);
    connect(propH, &QDoubleSpinBox::valueChanged, this, &TReportDesignFrm::editGeometry);
    // The text is taken on editingFinished rather than on each keystroke, so a typed text is one
    // edit. Only text, image and barcode elements receive it.
    connect(propText, &QLineEdit::editingFinished, this, [this] {
        const QString text = propText->text();
        editElements(QStringLiteral("修改文本"), [&](PrintElement &e) {
            if (e.kind == ElementKind::Text || e.kind == ElementKind::Image || e.kind == ElementKind::Barcode)
                e.text = text;
        });
    });
    // An editable combo box fires currentTextChanged for every keystroke, so the family is applied
    // while it is being typed. Surrounding spaces are trimmed away.
    connect(propFont, &QComboBox::currentTextChanged, this, [this](const QString &family) {
        editElements(QStringLiteral("修改字体"), [&](PrintElement &e) { e.font.family = family.trimmed(); });
    });
    connect(propSize, &QDoubleSpinBox::valueChanged, this,
            [this](double size) { editElements(QStringLiteral("修改字号"), [&](PrintElement &e) { e.font.size = size < 3 ? 0 : size; }); });
    connect(propBold, &QCheckBox::toggled, this,
            [this](bool on) { editElements(QStringLiteral("粗体"), [&](PrintElement &e) { e.font.bold = on; }); });
    connect(propWrap, &QCheckBox::toggled, this,
            [this](bool on) { editElements(QStringLiteral("自动换行"), [&](PrintElement &e) { e.wrap = on; }); });
    connect(propColor, &QLineEdit::editingFinished, this, [this] {
        const QString c = propColor->text().trimmed();
        // An empty value is accepted and stored empty. Any other value must be exactly seven
        // characters, start with '#' and parse as a QColor. For example, #ff0000 passes, while
        // "red" or "#f00" gets a status message and changes nothing.
        if (!c.isEmpty() && !(c.size() == 7 && c.startsWith(QLatin1Char('#')) && QColor(c).isValid())) {
            statusLabel->setText(QStringLiteral("颜色要写成 #rrggbb：%1").arg(c));
            return;
        }
        editElements(QStringLiteral("修改颜色"), [&](PrintElement &e) { e.color = c; });
    });
    // activated fires only on a user's choice, not when showProperties() sets the index. The index
    // is cast straight to HAlign, so the item order must match that enum; VAlign below follows the
    // same rule.
    connect(propAlign, &QComboBox::activated, this,
            [this](int i) { editElements(QStringLiteral("对齐"), [&](PrintElement &e) { e.align = HAlign(i); }); });
    connect(propVAlign, &QComboBox::activated, this,
            [this](int i) { editElements(QStringLiteral("对齐"), [&](PrintElement &e) { e.valign = VAlign(i); }); });
    const QList<QPair<QCheckBox *, int>> frames{
        {frameLeft, FrameLeft}, {frameTop, FrameTop}, {frameRight, FrameRight}, {frameBottom, FrameBottom}};
    // Each frame box sets its own bit with OR when checked and clears it with AND-NOT when
    // unchecked, leaving the element's other frame bits as they were.
    for (const auto &[box, side] : frames) {
        // side = side copies the structured binding, because a C++17 lambda cannot capture a
        // structured binding directly.
        connect(box, &QCheckBox::toggled, this, [this, side = side](bool on) {
            editElements(QStringLiteral("边框线"), [&](PrintElement &e) { e.frame = on ? (e.frame | side) : (e.frame & ~side); });
        });
    }
    connect(propLineWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double w) { editElements(QStringLiteral("线宽"), [&](PrintElement &e) { e.lineWidth = w; }); });
    connect(propPrint, &QCheckBox::toggled, this, [this](bool on) {
        editElements(on ? QStringLiteral("打印") : QStringLiteral("不打印"), [&](PrintElement &e) { e.print = on; });
    });

    // 带区
    auto *band = new QWidget(inspector);
    auto *bf = new QFormLayout(band);
    bandLabel = new QLabel(band);
    bandLabel->setObjectName(QStringLiteral("bandLabel"));
    bf->addRow(QStringLiteral("带区："), bandLabel);
    bandHeight = mmSpin(band, "bandHeight", 1, 1000);
    bf->addRow(QStringLiteral("高度："), bandHeight);
    bandRepeat = check(band, "bandRepeat", QStringLiteral("每页重复（表头）"));
    bf->addRow(QString(), bandRepeat);
    bandFill = check(band, "bandFill", QStringLiteral("填充空行到页尾（子带区）"));
    bf->addRow(QString(), bandFill);
    bandReserve = mmSpin(band, "bandReserve", 0, 500);
    bf->addRow(QStringLiteral("页尾保留："), bandReserve);
    bandRows = new QSpinBox(band);
    bandRows->setObjectName(QStringLiteral("bandRows"));
    bandRows->setRange(0, 1000);
    bandRows->setSpecialValueText(QStringLiteral("不限"));
    bandRows->setKeyboardTracking(false);
    bf->addRow(QStringLiteral("每页行数（明细）："), bandRows);
    inspector->addTab(band, QStringLiteral("带区"));
    // Band height goes through resizeBand rather than editBand and is applied only when resizeBand
    // returns true. This slot therefore checks m_updating itself.
    connect(bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (m_updating)
            return;
        PrintTemplate t = designTemplate();
        if (resizeBand(t, canvas->currentBand(), h))
            apply(t, QStringLiteral("改变带区高度"));
    });
    connect(bandRepeat, &QCheckBox::toggled, this,
            [this](bool on) { editBand(QStringLiteral("每页重复"), [&](PrintBand &b) { b.repeat = on; }); });
    connect(bandFill, &QCheckBox::toggled, this,
            [this](bool on) { editBand(QStringLiteral("填充空行"), [&](PrintBand &b) { b.fill = on; }); });
    connect(bandReserve, &QDoubleSpinBox::valueChanged, this,
            [this](double mm) { editBand(QStringLiteral("页尾保留"), [&](PrintBand &b) { b.reserveMm = mm; }); });
    // The row count is written only into detail bands. For other band kinds the slot changes
    // nothing, and showProperties() also disables this box.
    connect(bandRows, &QSpinBox::valueChanged, this, [this](int rows) {
        editBand(QStringLiteral("每页行数"), [&](PrintBand &b) {
            if (b.kind == BandKind::Detail)
                b.rowsPerPage = rows;
        });
    });

    // 页面
    auto *page = new QWidget(inspector);
    auto *pf = new QFormLayout(page);
    pagePreset = new QComboBox(page);
    pagePreset->setObjectName(QStringLiteral("pagePreset"));
    // The list ends with a custom entry. showProperties() selects it when the template's preset
    // name is not found in the list.
    pagePreset->addItems(pagePresetNames());
    pagePreset->addItem(QStringLiteral("自定义"));
    pf->addRow(QStringLiteral("纸张(&P)："), pagePreset);
    pageWidth = mmSpin(page, "pageWidth", 20, 2000);
    pageHeight = mmSpin(page, "pageHeight", 20, 2000);
    pf->addRow(QStringLiteral("宽："), pageWidth);
    pf->addRow(QStringLiteral("高（连续纸为一张表格的高度）："), pageHeight);
    pageOrientation = new QComboBox(page);
    pageOrientation->setObjectName(QStringLiteral("pageOrientation"));
    pageOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向"), QStringLiteral("按列宽自动")});
    pf->addRow(QStringLiteral("方向："), pageOrientation);
    marginLeft = mmSpin(page, "marginLeft", 0, 500);
    marginRight = mmSpin(page, "marginRight", 0, 500);
    marginTop = mmSpin(page, "marginTop", 0, 500);
    marginBottom = mmSpin(page, "marginBottom", 0, 500);
    for (QDoubleSpinBox *m : {marginLeft, marginRight, marginTop, marginBottom})
        m->setDecimals(2);
    pf->addRow(QStringLiteral("左边距："), marginLeft);
    pf->addRow(QStringLiteral("右边距："), marginRight);
    pf->addRow(QStringLiteral("上边距："), marginTop);
    pf->addRow(QStringLiteral("下边距："), marginBottom);
    inspector->addTab(page, QStringLiteral("页面"));
    // A name that pagePreset() knows fills in the page's width and height and is kept as the
    // preset. The custom entry clears the preset name and keeps the current size.
    connect(pagePreset, &QComboBox::activated, this, [this](int i) {
        const QString name = pagePreset->itemText(i);
        editPage(QStringLiteral("纸张"), [&](PageSetup &p) {
            if (reports::pagePreset(name, &p.widthMm, &p.heightMm))
                p.preset = name;
            else
                p.preset.clear();
        });
    });
    // Both size boxes share this slot, which writes both values each time. If either value differs
    // from the stored size, the preset name is dropped, so a resized named paper becomes custom.
    auto pageSize = [this] {
        editPage(QStringLiteral("纸张大小"), [&](PageSetup &p) {
            if (p.widthMm != pageWidth->value() || p.heightMm != pageHeight->value())
                p.preset.clear();
            p.widthMm = pageWidth->value();
            p.heightMm = pageHeight->value();
        });
    };
    connect(pageWidth, &QDoubleSpinBox::valueChanged, this, pageSize);
    connect(pageHeight, &QDoubleSpinBox::valueChanged, this, pageSize);
    // The index is cast straight to PageOrientation, so the order of the three items must match
    // that enum.
    connect(pageOrientation, &QComboBox::activated, this,
            [this](int i) { editPage(QStringLiteral("方向"), [&](PageSetup &p) { p.orientation = PageOrientation(i); }); });
    // The four margin boxes share one slot that writes all four margins together.
    auto margins = [this] {
        editPage(QStringLiteral("边距"), [&](PageSetup &p) {
            p.leftMm = marginLeft->value();
            p.rightMm = marginRight->value();
            p.topMm = marginTop->value();
            p.bottomMm = marginBottom->value();
        });
    };
    for (QDoubleSpinBox *m : {marginLeft, marginRight, marginTop, marginBottom})
        connect(m, &QDoubleSpinBox::valueChanged, this, margins);

    // 底图
    auto *bg = new QWidget(inspector);
    auto *gf = new QFormLayout(bg);
    bgFile = new QLineEdit(bg);
    bgFile->setObjectName(QStringLiteral("bgFile"));
    bgFile->setPlaceholderText(QStringLiteral("扫描的空白表格（PNG/JPEG）"));
    // Picking a file goes through chooseBackground(), which may keep the path relative.
    bgChoose = new QPushButton(QStringLiteral("选择(&O)..."), bg);
    bgChoose->setObjectName(QStringLiteral("bgChoose"));
    bgClear = new QPushButton(QStringLiteral("清除"), bg);
    bgClear->setObjectName(QStringLiteral("bgClear"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(bgFile, 1);
    fileRow->addWidget(bgChoose);
    fileRow->addWidget(bgClear);
    gf->addRow(QStringLiteral("底图文件："), fileRow);
    bgX = mmSpin(bg, "bgX", -500, 2000);
    bgY = mmSpin(bg, "bgY", -500, 2000);
    bgW = mmSpin(bg, "bgW", 0, 2000);
    bgH = mmSpin(bg, "bgH", 0, 2000);
    bgH->setSpecialValueText(QStringLiteral("按比例"));
    gf->addRow(QStringLiteral("左："), bgX);
    gf->addRow(QStringLiteral("上："), bgY);
    gf->addRow(QStringLiteral("宽："), bgW);
    gf->addRow(QStringLiteral("高："), bgH);
    bgOpacity = new QDoubleSpinBox(bg);
    bgOpacity->setObjectName(QStringLiteral("bgOpacity"));
    bgOpacity->setRange(5, 100);
    bgOpacity->setDecimals(0);
    bgOpacity->setSuffix(QStringLiteral(" %"));
    bgOpacity->setKeyboardTracking(false);
    gf->addRow(QStringLiteral("不透明度："), bgOpacity);
    bgPreview = check(bg, "bgPreview", QStringLiteral("打印预览中也显示（从不打印）"));
    gf->addRow(QString(), bgPreview);
    inspector->addTab(bg, QStringLiteral("底图"));
    connect(bgChoose, &QPushButton::clicked, this, &TReportDesignFrm::chooseBackground);
    connect(bgClear, &QPushButton::clicked, this,
            [this] { editBackground(QStringLiteral("清除底图"), [](PrintBackground &b) { b = PrintBackground{}; }); });
    connect(bgFile, &QLineEdit::editingFinished, this, [this] {
        const QString file = bgFile->text().trimmed();
        // A file name typed in the box is stored as typed, apart from surrounding spaces.
        editBackground(QStringLiteral("底图文件"), [&](PrintBackground &b) { b.file = file; });
    });
    auto bgGeometry = [this] {
        editBackground(QStringLiteral("底图位置"), [&](PrintBackground &b) {
            b.x = bgX->value();
            b.y = bgY->value();
            b.w = bgW->value();
            b.h = bgH->value();
            // Opacity is shown as a percentage between 5 and 100 and stored as a fraction, e.g. 40
            // % is stored as 0.4.
            b.opacity = bgOpacity->value() / 100;
        });
    };
    for (QDoubleSpinBox *s : {bgX, bgY, bgW, bgH, bgOpacity})
        connect(s, &QDoubleSpinBox::valueChanged, this, bgGeometry);
    connect(bgPreview, &QCheckBox::toggled, this,
            [this](bool on) { editBackground(QStringLiteral("底图预览"), [&](PrintBackground &b) { b.preview = on; }); });
}

// Single point where edits are committed. When m_history.commit returns false, nothing is redrawn
// and the caller gets false. Callers use that result to reset the sheet or to leave the selection
// as it was.
bool TReportDesignFrm::apply(const PrintTemplate &tpl, const QString &label)
{
    if (!m_history.commit(tpl, label))
        return false;
    showTemplate();
    return true;
}

void TReportDesignFrm::undo()
{
    // Redraws only when undo returns true. Redo below works the same way.
    if (m_history.undo())
        showTemplate();
}

void TReportDesignFrm::redo()
{
    if (m_history.redo())
        showTemplate();
}

// Pushes the committed template into every view: the sheet, its background, the source pane, the
// title, the inspector, the toolbar state and the preview layout.
void TReportDesignFrm::showTemplate()
{
    const PrintTemplate &t = designTemplate();
    canvas->setTemplate(t);
    canvas->setBackground(resolvedBackground());
    // The source follows every change made on the sheet or in the inspector.
    if (!m_sourceEdited) {
        // The pane is rewritten only when its text does not already parse to the same template.
        // Text that differs only in ways the parser ignores is kept as typed, while text that no
        // longer parses is always replaced.
        const QString text = QString::fromUtf8(writeTemplate(t));
        bool same = false;
        try {
            same = parseTemplate(source->toPlainText().toUtf8(), m_name) == t;
        } catch (const TemplateError &) {
        }
        m_updating = true;
        if (!same)
            source->setPlainText(text);
        m_updating = false;
    }
    // The title ends in " *" while the history is not at its clean point.
    setWindowTitle(
        QStringLiteral("报表设计 - %1%2").arg(QDir::toNativeSeparators(m_path), m_history.isClean() ? QString() : QStringLiteral(" *")));
    showProperties();
    updateActions();
    relayout();
}

// Lays out the committed template with the dialog's data into m_doc, which the preview paints. On
// a UserError the status line turns red, m_doc keeps its previous layout and the preview is not
// updated. On success the style is cleared and the status line shows the page count, followed by
// any warnings.
void TReportDesignFrm::relayout()
{
    try {
        const QString file = QDir::toNativeSeparators(m_path);
        m_doc = layoutPrint(designTemplate(), m_data, file, templateFolder(session().AppDir));
    } catch (const UserError &e) {
        statusLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
        statusLabel->setText(e.message());
        return;
    }
    statusLabel->setStyleSheet(QString());
    QString status = QStringLiteral("共 %1 页").arg(m_doc.pages.size());
    if (!m_doc.warnings.isEmpty())
        status += QStringLiteral("；") + m_doc.warnings.join(QStringLiteral("；"));
    statusLabel->setText(status);
    preview->updatePreview();
}

// Parses pending source edits and reports whether the design is usable; writeFile() depends on
// this result. A parse error or a failed field check leaves m_sourceEdited set, colours the status
// line red and returns false. Otherwise the flag is cleared before apply(), so showTemplate() may
// rewrite the pane from the parsed template. When apply() accepts the template, the function
// returns true at once. Otherwise relayout() runs, and an unstyled status line counts as success.
bool TReportDesignFrm::refresh()
{
    m_sourceTimer->stop();
    if (m_sourceEdited) {
        PrintTemplate t;
        try {
            t = parseTemplate(source->toPlainText().toUtf8(), QDir::toNativeSeparators(m_path));
            checkTemplateFields(t, m_data, QDir::toNativeSeparators(m_path));
        } catch (const UserError &e) {
            statusLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
            statusLabel->setText(e.message());
            return false;
        }
        m_sourceEdited = false;
        if (apply(t, QStringLiteral("编辑源文件")))
            return true;
    }
    relayout();
    return statusLabel->styleSheet().isEmpty();
}

// Fills the inspector from the committed template under m_updating, so every value the code sets
// here is dropped by the edit helpers instead of becoming a new edit. When several elements are
// chosen, only the first is shown, although element-tab edits other than geometry still reach all
// of them.
void TReportDesignFrm::showProperties()
{
    m_updating = true;
    const PrintTemplate &t = designTemplate();
    const Selection sel = canvas->selection();
    const PrintElement *e = sel.isEmpty() ? nullptr : elementAt(t, sel.first());
    // Tab 0 is the element tab. With nothing chosen it is disabled, and its fields keep their last
    // values.
    inspector->widget(0)->setEnabled(e != nullptr);
    if (e) {
        propX->setValue(e->x);
        propY->setValue(e->y);
        propW->setValue(e->w);
        propH->setValue(e->h);
        propText->setText(e->text);
        propText->setEnabled(e->kind == ElementKind::Text || e->kind == ElementKind::Image || e->kind == ElementKind::Barcode);
        propFont->setCurrentText(e->font.family);
        propSize->setValue(e->font.size);
        propBold->setChecked(e->font.bold);
        propWrap->setChecked(e->wrap);
        propColor->setText(e->color);
        propAlign->setCurrentIndex(int(e->align));
        propVAlign->setCurrentIndex(int(e->valign));
        frameLeft->setChecked(bool(e->frame & FrameLeft));
        frameTop->setChecked(bool(e->frame & FrameTop));
        frameRight->setChecked(bool(e->frame & FrameRight));
        frameBottom->setChecked(bool(e->frame & FrameBottom));
        propLineWidth->setValue(e->lineWidth);
        propPrint->setChecked(e->print);
    }
    const int b = canvas->currentBand();
    // currentBand() may be negative or past the last band, and then the band tab is disabled.
    const PrintBand *band = b >= 0 && b < t.bands.size() ? &t.bands.at(b) : nullptr;
    inspector->widget(1)->setEnabled(band != nullptr);
    if (band) {
        bandLabel->setText(bandKindName(band->kind));
        bandHeight->setValue(band->heightMm);
        bandRepeat->setChecked(band->repeat);
        bandFill->setChecked(band->fill);
        bandReserve->setValue(band->reserveMm);
        bandRows->setValue(band->rowsPerPage);
        bandRows->setEnabled(band->kind == BandKind::Detail);
    }
    const int preset = pagePreset->findText(t.page.preset);
    // A preset name that is not in the list selects the last entry, the custom one.
    pagePreset->setCurrentIndex(preset >= 0 ? preset : pagePreset->count() - 1);
    pageWidth->setValue(t.page.widthMm);
    pageHeight->setValue(t.page.heightMm);
    pageOrientation->setCurrentIndex(int(t.page.orientation));
    marginLeft->setValue(t.page.leftMm);
    marginRight->setValue(t.page.rightMm);
    marginTop->setValue(t.page.topMm);
    marginBottom->setValue(t.page.bottomMm);
    bgFile->setText(t.background.file);
    bgX->setValue(t.background.x);
    bgY->setValue(t.background.y);
    bgW->setValue(t.background.w);
    bgH->setValue(t.background.h);
    bgOpacity->setValue(t.background.opacity * 100);
    bgPreview->setChecked(t.background.preview);
    // All background controls except the file box and the choose button are enabled only while a
    // file name is set.
    for (QWidget *w : std::initializer_list<QWidget *>{bgX, bgY, bgW, bgH, bgOpacity, bgPreview, bgClear})
        w->setEnabled(!t.background.file.isEmpty());
    m_updating = false;
}

// Enables actions by the number of chosen elements. Copy and delete need one, align and same size
// need two, and distribute needs three. Paste depends only on the dialog's own clipboard. The undo
// and redo tooltips name the step they would take.
void TReportDesignFrm::updateActions()
{
    const int chosen = int(canvas->selection().size());
    TBUndo->setEnabled(m_history.canUndo());
    TBUndo->setToolTip(m_history.canUndo() ? QStringLiteral("撤销：%1").arg(m_history.undoText()) : QString());
    TBRedo->setEnabled(m_history.canRedo());
    TBRedo->setToolTip(m_history.canRedo() ? QStringLiteral("重做：%1").arg(m_history.redoText()) : QString());
    TBCopy->setEnabled(chosen > 0);
    TBDelete->setEnabled(chosen > 0);
    TBPaste->setEnabled(!m_clipboard.isEmpty());
    for (QAction *a : {TBAlignLeft, TBAlignRight, TBAlignTop, TBAlignBottom, TBSameWidth, TBSameHeight})
        a->setEnabled(chosen >= 2);
    TBDistributeH->setEnabled(chosen >= 3);
    TBDistributeV->setEnabled(chosen >= 3);
}

// Applies an edit to every chosen element on a copy. Nothing is committed while the inspector is
// being filled, or when the edit leaves the template unchanged. Nothing is committed either when
// the edited template no longer reads back after being written out. In that case the reason goes
// red on the status line, and the inspector is refilled with the committed values.
void TReportDesignFrm::editElements(const QString &label, const std::function<void(PrintElement &)> &edit)
{
    if (m_updating)
        return;
    PrintTemplate t = designTemplate();
    for (const ElementRef &r : canvas->selection()) {
        if (PrintElement *e = elementAt(t, r))
            edit(*e);
    }
    // Skips the commit when nothing changed, e.g. ticking bold on elements that are already bold.
    if (t == designTemplate())
        return;
    try {
        // A text must read as a template does; the reason goes to the status line otherwise.
        parseTemplate(writeTemplate(t), QDir::toNativeSeparators(m_path));
    } catch (const TemplateError &e) {
        statusLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
        statusLabel->setText(e.reason());
        showProperties();
        return;
    }
    apply(t, label);
}

// Writes the four boxes as one rectangle onto the first chosen element only, through setGeometry,
// and applies the result only when setGeometry returns true.
void TReportDesignFrm::editGeometry()
{
    if (m_updating || canvas->selection().isEmpty())
        return;
    PrintTemplate t = designTemplate();
    if (reports::setGeometry(t, canvas->selection().first(), QRectF(propX->value(), propY->value(), propW->value(), propH->value())))
        apply(t, QStringLiteral("位置和大小"));
}

// Edits the sheet's current band on a copy. When there is no valid current band, nothing happens.
void TReportDesignFrm::editBand(const QString &label, const std::function<void(PrintBand &)> &edit)
{
    if (m_updating)
        return;
    const int b = canvas->currentBand();
    PrintTemplate t = designTemplate();
    if (b < 0 || b >= t.bands.size())
        return;
    edit(t.bands[b]);
    apply(t, label);
}

// Edits the page setup on a copy and applies it. There is no check for an unchanged page here.
void TReportDesignFrm::editPage(const QString &label, const std::function<void(PageSetup &)> &edit)
{
    if (m_updating)
        return;
    PrintTemplate t = designTemplate();
    edit(t.page);
    apply(t, label);
}

// A background without a file is reset to its defaults, so emptying the file name also drops its
// position, size, opacity and preview flag.
void TReportDesignFrm::editBackground(const QString &label, const std::function<void(PrintBackground &)> &edit)
{
    if (m_updating)
        return;
    PrintTemplate t = designTemplate();
    edit(t.background);
    if (t.background.file.isEmpty())
        t.background = PrintBackground{};
    apply(t, label);
}

// Resolves the background image for the sheet. It runs the same layout as printing on a copy with
// its bands cleared and empty print data, so only the page and its background are laid out. It
// returns an empty background when the toolbar toggle is off, when no file is set, or when the
// layout throws a UserError.
PageBackground TReportDesignFrm::resolvedBackground() const
{
    if (!TBBackground->isChecked())
        return {};
    // The layout resolves and checks the file the same way the print does.
    PrintTemplate t = designTemplate();
    if (t.background.file.isEmpty())
        return {};
    t.bands.clear();
    try {
        return layoutPrint(t, PrintData{}, m_name, templateFolder(session().AppDir)).background;
    } catch (const UserError &) {
        return {};
    }
}

void TReportDesignFrm::chooseBackground()
{
    // The picker starts in the template folder.
    const QString folder = templateFolder(session().AppDir);
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择底图"), folder, QStringLiteral("图片 (*.png *.jpg *.jpeg)"));
    if (path.isEmpty())
        return;
    // Inside reports/ the name is kept relative, so the folder can move with the program.
    QString file = QDir(folder).relativeFilePath(path);
    if (file.startsWith(QLatin1String("..")))
        file = path;
    editBackground(QStringLiteral("底图文件"), [&](PrintBackground &b) {
        b.file = file;
        // A background with no width yet gets the paper's width as it lies: the page height in
        // landscape, otherwise the page width.
        if (b.w <= 0)
            b.w = designTemplate().page.orientation == PageOrientation::Landscape ? designTemplate().page.heightMm
                                                                                  : designTemplate().page.widthMm;
    });
}

// Adds one element of the given kind 2 mm from the left at the top of the current band, and does
// nothing when there is no current band. Heights are capped at the band height, e.g. a text in a 4
// mm band is 4 mm high instead of 6. After a successful apply(), the new element is chosen and the
// sheet takes the focus.
void TReportDesignFrm::addElement(ElementKind kind)
{
    PrintTemplate t = designTemplate();
    const int band = canvas->currentBand();
    if (band < 0)
        return;
    PrintElement e;
    e.kind = kind;
    e.x = 2;
    e.y = 0;
    switch (kind) {
    case ElementKind::Text:
        e.text = QStringLiteral("文本");
        e.w = 30;
        e.h = std::min(6.0, t.bands.at(band).heightMm);
        break;
    case ElementKind::Line:
        e.w = 40;
        e.h = 0;
        break;
    case ElementKind::Barcode:
        e.text = QStringLiteral("[条码]");
        e.symbology = QStringLiteral("auto");
        e.w = 36;
        e.h = std::min(15.0, t.bands.at(band).heightMm);
        break;
    // Box elements, and any other kind, get a 30 × 10 mm default size.
    default:
        e.w = 30;
        e.h = std::min(10.0, t.bands.at(band).heightMm);
        break;
    }
    // The reference comes from the copy that apply() commits, so it is valid for the selection
    // afterwards.
    const ElementRef added = insertElement(t, band, e);
    if (apply(t, kind == ElementKind::Text      ? QStringLiteral("插入文本")
                 : kind == ElementKind::Line    ? QStringLiteral("插入线条")
                 : kind == ElementKind::Barcode ? QStringLiteral("插入条码")
                                                : QStringLiteral("插入方框"))) {
        canvas->setSelection({added});
        canvas->setFocus();
    }
}

// Inserts a field text from the field tree at the top left of the current band, 40 mm wide and at
// most 6 mm high. The element kind is left at PrintElement's default.
void TReportDesignFrm::insertText(const QString &text)
{
    PrintTemplate t = designTemplate();
    const int band = canvas->currentBand();
    if (band < 0)
        return;
    PrintElement e;
    e.text = text;
    e.x = 0;
    e.y = 0;
    e.w = 40;
    e.h = std::min(6.0, t.bands.at(band).heightMm);
    const ElementRef added = insertElement(t, band, e);
    if (apply(t, QStringLiteral("插入字段")))
        canvas->setSelection({added});
}

void TReportDesignFrm::copy()
{
    // The clipboard belongs to the dialog, not the system. Copying changes no template, so only
    // the actions are refreshed.
    m_clipboard = copyElements(designTemplate(), canvas->selection());
    updateActions();
}

void TReportDesignFrm::paste()
{
    if (m_clipboard.isEmpty() || canvas->currentBand() < 0)
        return;
    PrintTemplate t = designTemplate();
    // Pasting goes into the current band, and the pasted elements become the selection once the
    // copy is applied.
    const Selection pasted = pasteElements(t, canvas->currentBand(), m_clipboard);
    if (apply(t, QStringLiteral("粘贴")))
        canvas->setSelection(pasted);
}

// Replaces the design with the built-in default. The default is parsed first, so a broken default
// is reported and nothing changes. The source flag is cleared and the selection emptied before
// apply(). After a successful apply(), the pane gets the default text itself rather than a
// rewritten copy, set under m_updating so it is not taken as an edit.
void TReportDesignFrm::restoreDefault()
{
    PrintTemplate t;
    try {
        t = parseTemplate(defaultTemplateText(m_name), m_name + QStringLiteral(".xml (默认)"));
    } catch (const TemplateError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    m_sourceEdited = false;
    canvas->setSelection({});
    if (apply(t, QStringLiteral("恢复默认模板"))) {
        m_updating = true;
        source->setPlainText(QString::fromUtf8(defaultTemplateText(m_name)));
        m_updating = false;
        statusLabel->setText(QStringLiteral("已恢复默认模板，保存后生效"));
    }
}

bool TReportDesignFrm::writeFile(const QString &path)
{
    // refresh() runs first, so pending source edits must parse and lay out before anything is
    // written. The file then receives the source pane's text as it stands.
    if (!refresh()) {
        ShowMessageBox(statusLabel->text() + QStringLiteral("\n模板没有保存。"), MessageKind::Stop);
        return false;
    }
    const QByteArray text = source->toPlainText().toUtf8();
    // Creates the target folder, which Save As may point to before it exists.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file as it was stays beside it as .bak, so a bad save can be undone outside the program too.
    if (QFileInfo::exists(path)) {
        const QString backup = path + QStringLiteral(".bak");
        // Any older backup is removed, because QFile::copy does not overwrite. If the copy fails,
        // nothing is written.
        QFile::remove(backup);
        if (!QFile::copy(path, backup)) {
            ShowMessageBox(QStringLiteral("不能写入备份文件 %1，模板没有保存。").arg(QDir::toNativeSeparators(backup)), MessageKind::Stop);
            return false;
        }
    }
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place. A short write also counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        ShowMessageBox(QStringLiteral("不能写入文件 %1：%2").arg(QDir::toNativeSeparators(path), f.errorString()), MessageKind::Stop);
        return false;
    }
    // The history is marked clean only after a successful write, and the title drops its " *".
    m_history.setClean();
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(QDir::toNativeSeparators(path)));
    statusLabel->setText(QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

bool TReportDesignFrm::save()
{
    return writeFile(m_path);
}

// Adds .xml when it is missing, in any letter case; e.g. "ticket" becomes "ticket.xml" and "A.XML"
// stays as it is. The path and name switch to the new file only after it has been written, so a
// failed Save As keeps the old file open for editing.
bool TReportDesignFrm::saveAs(const QString &path)
{
    const QString target = path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".xml");
    if (!writeFile(target))
        return false;
    m_path = target;
    // completeBaseName drops only the last suffix, e.g. "a.b.xml" gives "a.b".
    m_name = QFileInfo(target).completeBaseName();
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(QDir::toNativeSeparators(m_path)));
    return true;
}

// Reached from the quit action and from QDialog's own Esc and close handling. Unsaved work means
// either a history away from its clean point or unparsed source text. When the answer is yes, a
// failed save keeps the dialog open; any other answer closes it without saving.
void TReportDesignFrm::reject()
{
    const bool modified = !m_history.isClean() || m_sourceEdited;
    if (modified && ShowMessageBox(QStringLiteral("模板已修改，是否保存？"), MessageKind::YesNo) == 1 && !save())
        return;
    QDialog::reject();
}

} // namespace velmora
