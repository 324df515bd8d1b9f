#pragma once

#include <QString>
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

} // namespace velmora
