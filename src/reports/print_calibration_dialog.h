#pragma once

#include "reports/print_calibration.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace velmora {

// 打印校准: the offset (and, rarely, the scale) of one printer for printing on pre-printed forms, kept
// in config.ini of the program folder by printer name, and the calibration page to measure it with.
class TPrintCalibrationDlg : public QDialog
{
    Q_OBJECT

public:
    // `tpl` (optional) puts the template's field boxes on the calibration page.
    explicit TPrintCalibrationDlg(const reports::PrintTemplate *tpl = nullptr, const QString &templateName = QString(),
                                  QWidget *parent = nullptr);

    QComboBox *printerBox = nullptr;
    QDoubleSpinBox *offsetX = nullptr;
    QDoubleSpinBox *offsetY = nullptr;
    QDoubleSpinBox *scaleX = nullptr; // per cent
    QDoubleSpinBox *scaleY = nullptr;
    QPushButton *BtnPrintPage = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnQuit = nullptr;

    reports::PrintCalibration calibration() const;
    // The calibration page as the printer gets it with the values typed in.
    reports::LaidOutDocument calibrationDocument() const;
    // Saves the typed values for the chosen printer; false (with the reason shown) otherwise.
    bool save();

private:
    void loadPrinter();
    void printPage();

    std::optional<reports::PrintTemplate> m_tpl;
    QString m_templateName;
};

} // namespace velmora
