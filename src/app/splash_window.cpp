/*
 * Draws the start-up window. paintEvent paints the gradient background, the translucent rings, the
 * logo, the title and the subtitle straight onto the widget. Two labels, pushed down by the
 * layout's stretch, carry the version and the initial-user text. showNow centres the window and
 * forces it onto the screen before start-up work keeps the event loop busy.
 */
#include "app/splash_window.h"

#include "app/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora {

Tf_splash::Tf_splash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(520, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    // The stretch pushes both labels to the bottom of the fixed 520×300 window, leaving the
    // painted title area above them free.
    layout->addStretch(1);
    version = new QLabel(TMainFrm::versionText(), this);
    QFont vf = version->font();
    vf.setPixelSize(18);
    vf.setBold(true);
    version->setFont(vf);
    version->setAlignment(Qt::AlignRight);
    version->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    initialUser = new QLabel(initialUserText(), this);
    QFont uf = initialUser->font();
    uf.setPixelSize(14);
    initialUser->setFont(uf);
    initialUser->setStyleSheet(QStringLiteral("color: #FFF6D0;"));
    layout->addWidget(version);
    layout->addWidget(initialUser);
}

QString Tf_splash::initialUserText()
{
    // The super user an empty operator table receives has an empty password.
    return QStringLiteral("初始化用户：超级用户，密码：（空）");
}

void Tf_splash::showNow()
{
    // Centring uses the available geometry, so task bars are left clear. When there is no primary
    // screen, the window stays where it is.
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // repaint paints synchronously. processEvents then lets the window system show the result,
    // excluding user input so that no click is handled during start-up.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tf_splash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from the top-left corner to the bottom-right corner.
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    g.setColorAt(1, QColor(0x12, 0x2B, 0x52));
    p.fillRect(rect(), g);
    // A few soft rings for depth.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawEllipse(QPoint(width() - 60, 40), 160, 160);
    p.drawEllipse(QPoint(40, height() - 20), 110, 110);
    // A logo that cannot be loaded gives a null pixmap, and drawing a null pixmap draws nothing.
    const QPixmap logo(QStringLiteral(":/icons/app.png"));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(32, 40, 72, 72), logo);
    QFont f = font();
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(120, 40, width() - 140, 72), Qt::AlignVCenter | Qt::AlignLeft, TMainFrm::applicationTitle());
    QFont s = font();
    s.setPixelSize(15);
    p.setFont(s);
    p.setPen(QColor(0xD8, 0xE4, 0xF4));
    p.drawText(QRect(120, 112, width() - 140, 28), Qt::AlignLeft, QStringLiteral("进货 · 销售 · 库存 · 收支 · 往来账款"));
    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(28, height() - 78, width() - 28, height() - 78);
}

} // namespace velmora
