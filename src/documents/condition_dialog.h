#pragma once

#include "documents/date_condition.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;

namespace velmora {

class PickList;

// The condition window the document browser (and reports) embed in their search panels: a period and up
// to two pick lists whose meaning follows CurrentFunction, turned into SQL condition text. The browser
// fills the two total boxes.
class TConDFrm : public QWidget
{
    Q_OBJECT

public:
    explicit TConDFrm(QWidget *parent = nullptr);

    QLabel *Panel1 = nullptr; // the header strip with the function's caption
    QDateEdit *dtfrom = nullptr;
    QDateEdit *dtto = nullptr;
    QLabel *Label1 = nullptr;
    PickList *cb1 = nullptr;
    QLabel *Label4 = nullptr;
    PickList *cb2 = nullptr;
    QLabel *lbTotal = nullptr; // "金额合计:"
    QLineEdit *edt1 = nullptr;
    QLabel *lbSettled = nullptr; // "本次支付:"
    QLineEdit *edt2 = nullptr;

    int code() const { return m_code; }
    // Reads CurrentFunction: caption, default period, labels, pick-list items and which boxes show.
    void prepare();
    // " where 1=1 …", " and …" or empty, by code; dates inclusive, names quoted.
    QString BuildCondition();
    // The owner's reset: both pick lists emptied, the dates kept.
    void resetInputs();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillPickList(PickList *box, ConditionSource source);
    void followQueryKind();

    int m_code = 0;
    bool m_prepared = false;
    ConditionLayout m_layout;
};

} // namespace velmora
