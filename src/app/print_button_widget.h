#pragma once

#include <QString>
#include <functional>

class QToolBar;
class QToolButton;
class QWidget;

namespace velmora {

// The drop-down print button of the forms, added to the tool bar: a click and Ctrl+P anywhere in the
// window print (mode 1), its menu holds the print and the design command (mode 2).
QToolButton *newPrintButton(QWidget *window, QToolBar *bar, const QString &buttonCaption, const QString &printCaption,
                            const QString &designCaption, std::function<void(int mode)> run);

} // namespace velmora
