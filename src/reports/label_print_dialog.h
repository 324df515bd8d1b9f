#pragma once

#include "app/root_window.h"
#include "reports/label_print.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace velmora {

// 打印价签: the goods with the number of labels of each (editable), the label template, and 预览 (the
// print preview, which prints and exports) or 设计 (the template designer).
class TLabelPrintFrm : public TRootFrm
{
    Q_OBJECT

public:
    TLabelPrintFrm(const QList<reports::LabelRequest> &labels, QWidget *parent = nullptr);

    QTableWidget *Grid = nullptr;
    QComboBox *cbTemplate = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnDesign = nullptr;
    QPushButton *btnClose = nullptr;

    // The rows as requests; false (with the reason shown) for a count that is no whole number.
    bool requests(QList<reports::LabelRequest> *out) const;
    const reports::LabelTemplate &chosenTemplate() const;

private:
    void openPrint(int mode);
};

} // namespace velmora
