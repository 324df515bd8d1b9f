#pragma once

#include <QDialog>

class QTextBrowser;
class QToolButton;

namespace velmora {

// The user guide in the program's own window: the bundled HTML help shown in a text browser with
// 后退, 前进 and 目录, so 帮助 works without any help viewer installed on the machine.
class THelpFrm : public QDialog
{
    Q_OBJECT

public:
    explicit THelpFrm(const QString &file, QWidget *parent = nullptr);

    QTextBrowser *browser = nullptr;
    QToolButton *TBBack = nullptr;
    QToolButton *TBForward = nullptr;
    QToolButton *TBHome = nullptr;
};

} // namespace velmora
