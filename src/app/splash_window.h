#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

// The start-up picture: borderless, centred, the program's name, its version and the initial operator.
class Tf_splash : public QWidget
{
    Q_OBJECT

public:
    explicit Tf_splash(QWidget *parent = nullptr);

    QLabel *version = nullptr;
    QLabel *initialUser = nullptr;

    static QString initialUserText();

    // Shows the window and paints it at once, before the program does its start-up work.
    void showNow();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
