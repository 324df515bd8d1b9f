/*
 * Shows one shared wait window at a time, with a busy bar and a text. A guarded pointer tracks the
 * window, so a window deleted elsewhere reads as null. ShowWait creates the window or reuses it,
 * and pushes the wait cursor only once. HideWait deletes the window and restores the cursor, and
 * the destructor also restores the cursor, so the cursor is popped once however the window goes.
 */
#include "app/wait_window.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora {

namespace {
QPointer<TWaitmsgfrm> waitWindow;
// True while this file's override cursor is on Qt's cursor stack. Repeated ShowWait calls
// therefore push it only once, and restoreCursor pops it only once.
bool cursorPushed = false;

void restoreCursor()
{
    if (cursorPushed) {
        cursorPushed = false;
        QApplication::restoreOverrideCursor();
    }
}
} // namespace

TWaitmsgfrm::TWaitmsgfrm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint)
{
    setWindowTitle(QStringLiteral("Velmora账务系统"));
    setFixedSize(514, 143);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("欢迎使用Velmora账务系统"), this);
    QFont hf = heading->font();
    hf.setPixelSize(14);
    hf.setBold(true);
    heading->setFont(hf);
    heading->setStyleSheet(QStringLiteral("color: red;"));
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // A running bar stands for the animation: it moves while the window is up.
    auto *busy = new QProgressBar(this);
    // A range of 0 to 0 makes the progress bar show a busy animation instead of a value.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumHeight(14);
    waitstr = new QLabel(this);
    QFont wf = waitstr->font();
    // The font families are tried in order, with the widget's own family last.
    wf.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC"), wf.family()});
    wf.setPixelSize(16);
    waitstr->setFont(wf);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addWidget(busy);
    layout->addWidget(waitstr);
    layout->addStretch(1);
}

TWaitmsgfrm::~TWaitmsgfrm()
{
    // Deleting the window by any path also restores the cursor.
    restoreCursor();
}

void TWaitmsgfrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QScreen *screen = this->screen()) {
        QRect r = frameGeometry();
        // The window is centred after the base show event, when its frame size is known, on the
        // screen it is shown on.
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TWaitmsgfrm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // It keeps itself in front while the command runs.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        raise();
}

void ShowWait(const QString &text)
{
    if (!cursorPushed) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorPushed = true;
    }
    if (!waitWindow)
        waitWindow = new TWaitmsgfrm;
    waitWindow->waitstr->setText(text);
    waitWindow->show();
    waitWindow->raise();
    // Handles pending paint events without user input, so the text appears before the long command
    // blocks the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideWait()
{
    // Deleting a null pointer does nothing, so HideWait is harmless when no window is shown.
    delete waitWindow.data();
    waitWindow = nullptr;
    restoreCursor();
}

TWaitmsgfrm *currentWaitWindow()
{
    return waitWindow.data();
}

} // namespace velmora
