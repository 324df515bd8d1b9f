#pragma once

#include "data/pinyin.h"

#include <QComboBox>
#include <QList>
#include <QStringList>
#include <functional>

class QListWidget;

namespace velmora {

class LookupList;

// The pick list of every form: an editable box that drops down the matching names while the user
// types (by the name itself, by pinyin initials or by full pinyin), offers the first match for Enter or
// Tab, and accepts a name that is not in the list. Bound to a lookup list, a new name becomes a pending
// entry of that list when the box is left, so the form's save turns it into master data.
//
// Keys: Down opens the list (all names when nothing is typed) or moves down in it; Up moves up;
// Enter or Tab take the highlighted name; Escape closes the list and keeps the typed text.
class PickList : public QComboBox
{
    Q_OBJECT

public:
    explicit PickList(QWidget *parent = nullptr);
    ~PickList() override;

    // Names come from the lookup list and new names go to it as pending entries.
    void bindList(LookupList *list);
    LookupList *list() const { return m_list; }
    // Names that are no master data (purposes, query kinds); new names only join the items.
    void setPlainItems(const QStringList &items);
    // A filter box: typed text is used as it stands and never becomes an entry.
    void setAcceptsNewNames(bool accepts) { m_acceptsNewNames = accepts; }
    // Inside a line grid Enter, Tab and Alt+Left/Right belong to the grid: they are reported as signals.
    void setOverlayKeys(bool overlay) { m_overlay = overlay; }
    // Typed text that is a code (a goods barcode) offers the name the lookup gives for it first.
    void setCodeLookup(std::function<QString(const QString &code)> lookup) { m_codeLookup = std::move(lookup); }

    QString text() const { return currentText(); }
    void setText(const QString &text);
    bool isItem(const QString &name) const;
    // Every name offered, in list order.
    QStringList itemNames() const;
    // The names the typed text matches, in list order, an exact match first; at most limit of them.
    QStringList matches(const QString &typed, int limit = 200) const;

    // The rule for leaving the box: a non-empty text that is no item joins the items (and the lookup list
    // as a pending entry). True when a name was added.
    bool acceptNewName();

    QListWidget *dropDown() const { return m_popup; }
    bool isDroppedDown() const;
    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    // The focus has left the box; the new-name rule has been applied.
    void left();
    // The user changed the text (typing or taking a name from the list).
    void userTextChanged(const QString &text);
    // Overlay keys.
    void enterPressed();
    void tabPressed(bool backwards);
    void altRight();
    void altLeft();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

private:
    void onTextEdited(const QString &text);
    void openList(const QString &typed);
    void moveSelection(int delta);
    bool takeHighlighted();
    void placePopup();

    LookupList *m_list = nullptr;
    QStringList m_plain;
    QList<pinyin::SearchKeys> m_plainKeys;
    bool m_acceptsNewNames = true;
    bool m_overlay = false;
    QListWidget *m_popup = nullptr;
    std::function<QString(const QString &)> m_codeLookup;
};

} // namespace velmora
