#pragma once

#include <QDialog>

class QApplication;
class QStatusBar;
class QVBoxLayout;

namespace velmora {

// Fusion style and an application font that covers Chinese.
void applyApplicationLook(QApplication &app);

// Enter in any field of the window moves the focus to the next field, as Tab does; inside grids and
// multi-line texts it keeps its own meaning, and on a button it presses that button once. The Enter is
// consumed, so it never also reaches a default button. A control that gives Enter a meaning of its own
// (a password box that logs in) sets the property "enterKeepsMeaning" to true.
void installEnterNavigation(QWidget *window);

// The window every dialog of the system descends from: content on top, a status bar at the bottom,
// centred, Enter moving between fields.
class TRootFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TRootFrm(QWidget *parent = nullptr);

    QStatusBar *StatusBar = nullptr;
    // Where a window puts its own controls.
    QWidget *body() const { return m_body; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_body = nullptr;
    bool m_centred = false;
};

} // namespace velmora
