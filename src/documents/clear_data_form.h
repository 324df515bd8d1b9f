#pragma once

#include "app/root_window.h"
#include "documents/unused_data.h"

#include <functional>

class QPushButton;
class QRadioButton;
class QTableWidget;

namespace velmora {

// 清除无效数据: lists the master data of one kind that nothing uses, and deletes the rows the user moves
// to the right. The lookup lists still hold deleted rows, so the program ends when the window closes
// after a deletion.
class TClearGoodsFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TClearGoodsFrm(QWidget *parent = nullptr);

    QPushButton *SpeedButton2 = nullptr; // 查询
    QPushButton *SpeedButton1 = nullptr; // 清除
    QRadioButton *RB1 = nullptr;
    QRadioButton *RB2 = nullptr;
    QRadioButton *RB3 = nullptr;
    QRadioButton *RB4 = nullptr;
    QRadioButton *RB5 = nullptr;
    QTableWidget *Source = nullptr;
    QTableWidget *Dest = nullptr;
    QPushButton *Bt1 = nullptr;
    QPushButton *bt2 = nullptr;
    QPushButton *bt3 = nullptr;
    QPushButton *bt4 = nullptr;

    bool cleared() const { return m_cleared; }
    UnusedKind selectedKind() const;
    void FindUnusedData();
    void ClearSelectedData();

    // How closing after a deletion ends the program (the main loop is left); tests replace it.
    static std::function<void()> &programEnd();

protected:
    void done(int result) override;

private:
    bool m_cleared = false;
    bool m_closed = false;
};

} // namespace velmora
