/*
 * Builds the help dialog: a toolbar of three buttons above a text browser that opens the given
 * local HTML file. Back and forward follow the browser's history, and home returns to the first
 * source. The back and forward buttons enable and disable themselves from the browser's
 * availability signals.
 */
#include "app/help_window.h"

#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

THelpFrm::THelpFrm(const QString &file, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("THelpFrm"));
    setWindowTitle(QStringLiteral("帮助"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(820, 640);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    // Each button gets its shortcut and a tooltip made of its text without any '&' plus the
    // shortcut in native form, such as "后退 (Alt+Left)".
    auto button = [bar](const QString &text, const QKeySequence &key) {
        auto *b = new QToolButton(bar);
        b->setText(text);
        b->setShortcut(key);
        b->setToolTip(QString(text).remove(QLatin1Char('&')) + QStringLiteral(" (") + key.toString(QKeySequence::NativeText)
                      + QLatin1Char(')'));
        bar->addWidget(b);
        return b;
    };
    TBBack = button(QStringLiteral("后退"), QKeySequence(Qt::ALT | Qt::Key_Left));
    TBForward = button(QStringLiteral("前进"), QKeySequence(Qt::ALT | Qt::Key_Right));
    TBHome = button(QStringLiteral("目录"), QKeySequence(Qt::ALT | Qt::Key_Home));
    layout->addWidget(bar);
    browser = new QTextBrowser(this);
    // A link outside the help is handed to the system to open instead of being loaded into the
    // browser.
    browser->setOpenExternalLinks(true);
    layout->addWidget(browser, 1);

    connect(TBBack, &QToolButton::clicked, browser, &QTextBrowser::backward);
    connect(TBForward, &QToolButton::clicked, browser, &QTextBrowser::forward);
    connect(TBHome, &QToolButton::clicked, browser, &QTextBrowser::home);
    connect(browser, &QTextBrowser::backwardAvailable, TBBack, &QToolButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, TBForward, &QToolButton::setEnabled);
    // Both start disabled: there is no history before the first page, and the availability signals
    // report only later changes.
    TBBack->setEnabled(false);
    TBForward->setEnabled(false);
    // The source is set after the connections, so history changes from the first load already
    // reach the buttons.
    browser->setSource(QUrl::fromLocalFile(file));
    browser->setFocus();
}

} // namespace velmora
