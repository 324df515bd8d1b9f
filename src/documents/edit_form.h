#pragma once

#include "app/root_window.h"
#include "app/unsaved_work_window.h"
#include "documents/document.h"
#include "documents/document_logic.h"

#include <QList>
#include <QStringList>

class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace velmora {

class LookupList;
class PickList;
struct RowSink;

// The window every document is entered in. It reads CurrentFunction when it is created and shown; the
// tag of a header control is the column of the browser list that shows the same value (the kind's
// header description), so the header moves between the form and the list row as one list of values. Closing a form that holds typed work
// asks whether to save it first (UnsavedWork).
class TEditFrm : public TRootFrm, public UnsavedWork
{
    Q_OBJECT

public:
    explicit TEditFrm(QWidget *parent = nullptr);
    ~TEditFrm() override;

    QToolBar *toolBar = nullptr;
    QToolButton *TBSave = nullptr;
    QToolButton *TBPrint = nullptr; // its menu RPMenu: 打印(&P) (N1), 报表设计(&D) (N2)
    QToolButton *TBQuit = nullptr;
    QLabel *titleLabel = nullptr;
    QLineEdit *EdtID = nullptr;
    QDateEdit *dtTradeDate = nullptr;
    PickList *cbMaker = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtOperator = nullptr;

    int code() const { return m_code; }
    int editMode() const;

    // Fills the tagged controls from the current row of the browser list (nothing for a new document).
    void LoadHeaderFromList();
    // Writes the header into the browser list through its RowSinks entry.
    void PutHeaderToList();
    // The values of the tagged controls in tag order.
    QStringList HeaderRecord() const;
    QWidget *taggedControl(int tag) const;
    // One of the four status bar panels (0-based).
    QLabel *statusPanel(int index) const { return m_status.value(index); }

    // The save: check, questions, one transaction in the logic, messages, the list row. True when saved.
    // A quiet save (the one before closing) neither offers the next document nor reports success.
    bool SaveDocument(bool quiet = false);
    // 打印 (mode 1) and 报表设计 (mode 2) of the stored document (not of unsaved edits); an empty number
    // is refused with "没有数据，不能进行此操作！".
    void PrintDocument(int mode);

    // Fills the form of a new document with a proposal (a partner, lines) the user checks and saves.
    virtual void fillProposal(const Document &doc);

    bool hasUnsavedChanges() const override;
    bool saveUnsavedChanges() override { return SaveDocument(true); }
    QWidget *workWindow() override { return this; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Moves the focus to the next (or previous) field that takes it by Tab.
    void focusNextField(QWidget *from, bool backwards);
    // The field a new document starts in.
    QWidget *firstField = nullptr;

    // Kind hooks.
    virtual void FillPickLists();
    virtual void afterHeaderLoaded() {}
    virtual void gatherLines(Document &) const {}
    virtual void showLines(const Document &) {}
    virtual bool prepareSave() { return true; }
    virtual void focusRefusal(const CheckResult &result);
    virtual bool askStockQuestions(const CheckResult &result);
    virtual void clearForNext();
    virtual void closing() {}

    Document gatherDocument() const;
    // What the form now holds counts as unchanged.
    void markSaved();
    // Puts the header values of the document back into the controls (zeros and operator after a check).
    void showHeader(const Document &doc);
    // Applies the new-name rule to the pick list holding the focus (the toolbar takes no focus).
    void leaveFocusedPickList();

    // Binds the control of a field of the kind's header; its tag is the field's position there.
    void bindField(QWidget *control, HeaderField field);
    QWidget *fieldControl(HeaderField field) const;
    QString fieldText(HeaderField field) const;
    void setFieldText(HeaderField field, const QString &text);

    // Controls with the look of the forms.
    PickList *newPickList(QWidget *parent, LookupList *list);
    QLineEdit *newEdit(QWidget *parent, bool readOnly = false);
    QLineEdit *newAmountEdit(QWidget *parent, bool readOnly = false);
    QLabel *newTitle(QWidget *parent);
    static void addLabelled(QGridLayout *layout, int row, int column, const QString &label, QWidget *control, int span = 1);
    // Creates the controls every kind has: number, date, handler, remark, operator.
    void createCommonFields(QWidget *parent);

    QWidget *content() const { return m_content; }
    RowSink *rowSink() const;
    Session &s() const;

private:
    void prepare();
    void quit();

    struct Bound
    {
        int tag;
        QWidget *control;
        HeaderField field;
    };
    int m_code = 0;
    bool m_prepared = false;
    bool m_closed = false;
    QList<Bound> m_fields;
    QList<QLabel *> m_status;
    QWidget *m_content = nullptr;
    QString m_savedState;
};

// One panel below the tool bar: receipts, payments, opening receivables and payables.
class TSingleFrm : public TEditFrm
{
    Q_OBJECT

public:
    explicit TSingleFrm(QWidget *parent = nullptr);

    QWidget *Panel1 = nullptr;
};

} // namespace velmora
