#pragma once

#include "app/root_window.h"
#include "documents/row_sink_grid_widget.h"

#include <QStringList>
#include <memory>

class QGroupBox;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace velmora {

class TConDFrm;

// The document browser: the documents of one kind for a period, their totals, and the only way to a
// document form (new, modify, view) and to deleting documents. Ctrl+click (or Space) marks rows for a
// deletion of several documents; Enter or a double click opens the current row's document for viewing.
class TBaseFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TBaseFrm(QWidget *parent = nullptr);
    ~TBaseFrm() override;

    QToolBar *toolBar = nullptr;
    QToolButton *TBNew = nullptr;
    QToolButton *TBModi = nullptr;
    QToolButton *TBDel = nullptr;
    QToolButton *TBSearch = nullptr;
    QToolButton *TBQuit = nullptr;
    QGroupBox *PLSearch = nullptr;
    TConDFrm *condition = nullptr;
    QTableWidget *Grid = nullptr;

    int code() const { return m_code; }
    bool multiSelect() const;
    // The marked rows' numbers, from the last row to the first.
    QStringList markedIds() const;
    void toggleMark(int row);

    // The commands.
    void newDocument();
    void modifyDocument();
    void deleteDocuments();
    void search();
    void viewDocument();

    // Runs the list query with the condition (the search window's when empty) and fills the grid.
    void showBasedata(const QString &condition = QString());
    // The totals of the listed rows into the search window's boxes.
    void showTotals();
    // Opens the form of CurrentFunction.formClass; true when a report's drill-down opened the browser.
    bool OpenDocumentForm();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool allowed(int rightKind);
    void prepare();
    void fillGrid(const QList<QStringList> &rows);
    void removeRowsOf(const QStringList &ids);

    int m_code = 0;
    bool m_prepared = false;
    bool m_closed = false;
    std::unique_ptr<RowSinkGridWidget> m_sink;
};

} // namespace velmora
