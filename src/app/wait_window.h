#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

// The wait window: a small window that stays in front while a long command runs.
class TWaitmsgfrm : public QWidget
{
    Q_OBJECT

public:
    explicit TWaitmsgfrm(QWidget *parent = nullptr);
    ~TWaitmsgfrm() override;

    QLabel *waitstr = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// Shows the wait window with the text (creating it when there is none; a second call only changes the
// text) and the hourglass cursor; paints it at once.
void ShowWait(const QString &text);
// Closes the wait window, if any, and restores the cursor.
void HideWait();
// The wait window on screen, or nullptr.
TWaitmsgfrm *currentWaitWindow();

} // namespace velmora
