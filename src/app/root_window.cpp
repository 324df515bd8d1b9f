/*
 * Sets the application-wide style, icon and font, and makes Enter behave like Tab in windows that
 * opt in. A single event filter is installed on the application the first time it is needed; each
 * opted-in window only gets a property, which the filter reads on every key press. TRootFrm is the
 * base dialog: it holds a body widget above a status bar, opts into Enter navigation in its
 * constructor, and centres itself on its first show when it has no parent.
 */
#include "app/root_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTextEdit>
#include <QVBoxLayout>

// The pictures of the program live in the window library; make sure they are linked in.
static void initResources()
{
    // Qt requires Q_INIT_RESOURCE to be called outside any namespace, which is why this function
    // sits above the namespace.
    Q_INIT_RESOURCE(velmora);
}

namespace velmora {

namespace {

const char *const navigationProperty = "enterMovesFocus";

bool keepsEnter(QWidget *w, QWidget *window)
{
    // The walk stops just below the window, so a property set on the window itself does not count.
    for (QWidget *p = w; p && p != window; p = p->parentWidget()) {
        if (p->property("enterKeepsMeaning").toBool())
            return true;
        // Grids keep Enter for their own editing; so do multi-line texts.
        if (qobject_cast<QAbstractItemView *>(p) || qobject_cast<QTextEdit *>(p) || qobject_cast<QPlainTextEdit *>(p))
            return true;
    }
    return false;
}

class EnterNavigation : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter with Shift, Ctrl or Alt is left alone; the keypad modifier is masked out, so
        // keypad Enter counts as plain Enter.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w)
            return false;
        QWidget *window = w->window();
        // Windows that have not set the property are left entirely alone.
        if (!window->property(navigationProperty).toBool())
            return false;
        // An Enter that a grid or a control left unused travels up to the window, which would press its
        // default button: it ends here instead.
        if (w == window)
            return true;
        // Act once, where the key first arrives: the focused control.
        if (w != QApplication::focusWidget() || keepsEnter(w, window))
            return false;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->isEnabled())
                button->click();
            // The key is consumed even when the button is disabled, so it never reaches a default
            // button.
            return true;
        }
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The synthetic Tab goes through the control's normal key handling, which moves the focus
        // just as a real Tab would.
        QCoreApplication::sendEvent(w, &tab);
        return true;
    }
};

// Fusion, with Alt alone opening the menu bar as desktop programs do.
class ProgramStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const override
    {
        // Returning 1 also keeps the underlines of shortcut letters visible at all times.
        if (hint == SH_MenuBar_AltKeyNavigation || hint == SH_UnderlineShortcut)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void applyApplicationLook(QApplication &app)
{
    initResources();
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    // The application takes ownership of the proxy, and the proxy takes ownership of the Fusion
    // style.
    app.setStyle(new ProgramStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QFont font = app.font();
    font.setFamilies(
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"), QStringLiteral("WenQuanYi Micro Hei"), font.family()});
    font.setPointSize(10);
    app.setFont(font);
}

void installEnterNavigation(QWidget *window)
{
    // The filter is static, so there is one for the whole application, parented to qApp; later
    // calls only set the property. qApp must already exist at the first call.
    static EnterNavigation *filter = nullptr;
    if (!filter) {
        filter = new EnterNavigation(qApp);
        qApp->installEventFilter(filter);
    }
    window->setProperty(navigationProperty, true);
}

TRootFrm::TRootFrm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("窗体根类"));
    setMinimumSize(150, 50);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_body = new QWidget(this);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(m_body, 1);
    layout->addWidget(StatusBar);
    installEnterNavigation(this);
}

void TRootFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring happens once per window and only for windows without a parent.
    if (m_centred || parentWidget())
        return;
    m_centred = true;
    if (QScreen *screen = this->screen()) {
        // The frame geometry is used so that the title bar is included in the centring.
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

} // namespace velmora
