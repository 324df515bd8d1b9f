/*
 * Builds the tool-bar print button, whose main part, first menu item and Ctrl+P shortcut all call
 * run with mode 1, while the second menu item calls it with mode 2. Each lambda holds its own copy
 * of run.
 */
#include "app/print_button_widget.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace velmora {

QToolButton *newPrintButton(QWidget *window, QToolBar *bar, const QString &buttonCaption, const QString &printCaption,
                            const QString &designCaption, std::function<void(int mode)> run)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("TBPrint"));
    button->setText(buttonCaption);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // In this popup mode, the main part of the button emits clicked and the arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("RPMenu"));
    QAction *print = menu->addAction(printCaption, button, [run] { run(1); });
    print->setObjectName(QStringLiteral("N1"));
    QAction *design = menu->addAction(designCaption, button, [run] { run(2); });
    design->setObjectName(QStringLiteral("N2"));
    button->setMenu(menu);
    QObject::connect(button, &QToolButton::clicked, button, [run] { run(1); });
    // Ctrl+P prints from anywhere in the window.
    auto *shortcut = new QAction(window);
    shortcut->setObjectName(QStringLiteral("printShortcut"));
    shortcut->setShortcut(QKeySequence::Print);
    // With a window-wide context, the shortcut fires whichever control of the window has focus.
    shortcut->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QAction::triggered, button, [run] { run(1); });
    // The shortcut action is owned by and added to the window, not to the button.
    window->addAction(shortcut);
    bar->addWidget(button);
    return button;
}

} // namespace velmora
