#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace velmora {

// Printing a stored document from its form. Printing lives in the reports module, above the documents:
// it plugs itself in at start (a static DocumentPrintRegistration), so the forms never include it.
// mode 1 打印 (the preview), mode 2 报表设计 (the template designer).
using DocumentPrinter = std::function<void(QWidget *parent, const QString &id, int mode)>;

void setDocumentPrinter(DocumentPrinter printer);
// False when no printer is installed.
bool printStoredDocument(QWidget *parent, const QString &id, int mode);

struct DocumentPrintRegistration
{
    explicit DocumentPrintRegistration(DocumentPrinter printer) { setDocumentPrinter(std::move(printer)); }
};

// 打印价签 of goods (one label each, counts editable before printing), or of the lines of a stored
// purchase bill (one label per unit received) when billId is given.
using LabelPrinter = std::function<void(QWidget *parent, const QStringList &goods, const QString &billId)>;

void setLabelPrinter(LabelPrinter printer);
// False when no label printer is installed.
bool printGoodsLabels(QWidget *parent, const QStringList &goods, const QString &billId = QString());

struct LabelPrintRegistration
{
    explicit LabelPrintRegistration(LabelPrinter printer) { setLabelPrinter(std::move(printer)); }
};

} // namespace velmora
