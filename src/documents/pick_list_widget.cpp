/*
 * An editable combo box that replaces QComboBox's own drop-down with a frameless list that never
 * takes the focus. Typing goes from onTextEdited to openList, which fills the list from matches
 * and positions it with placePopup. Keys reach event and keyPressEvent, which move the highlight
 * or take it. In overlay mode, Enter, Tab and Alt+Left/Right are re-emitted as signals instead of
 * being handled here. Names come either from a bound LookupList or from the plain items, never
 * both. Leaving the box applies acceptNewName before left is emitted.
 */
#include "documents/pick_list_widget.h"

#include "data/lookup_lists.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

namespace velmora {

PickList::PickList(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // QComboBox's completer and insertion are turned off: matching is done by matches and the own
    // drop-down, and Enter does not add items to the combo's model.
    setCompleter(nullptr);
    setMinimumContentsLength(8);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    // The drop-down never takes the focus: typing goes on in the box while it is open.
    m_popup = new QListWidget(this);
    // As a ToolTip window the list is a separate top-level window. It is shown without activation
    // and never takes the focus, so the box keeps the keyboard.
    m_popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_popup->setAttribute(Qt::WA_ShowWithoutActivating);
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->setUniformItemSizes(true);
    m_popup->hide();
    // setText does not raise textEdited, so a click reports the change itself through
    // userTextChanged.
    connect(m_popup, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        setText(item->text());
        hidePopup();
        Q_EMIT userTextChanged(item->text());
    });
    // textEdited fires only for user input, so text set by code never opens the list.
    connect(lineEdit(), &QLineEdit::textEdited, this, &PickList::onTextEdited);
}

PickList::~PickList() = default;

// Binding a lookup list drops the plain items; only one source is ever active.
void PickList::bindList(LookupList *list)
{
    m_list = list;
    m_plain.clear();
    m_plainKeys.clear();
}

void PickList::setPlainItems(const QStringList &items)
{
    m_list = nullptr;
    m_plain.clear();
    m_plainKeys.clear();
    // Duplicate names are skipped, and m_plainKeys stays index-aligned with m_plain.
    for (const QString &name : items) {
        if (m_plain.contains(name))
            continue;
        m_plain.append(name);
        m_plainKeys.append(pinyin::searchKeys(name));
    }
}

void PickList::setText(const QString &text)
{
    setEditText(text);
}

bool PickList::isItem(const QString &name) const
{
    if (m_list)
        return m_list->IndexOfName(name) >= 0;
    return m_plain.contains(name);
}

QStringList PickList::itemNames() const
{
    return m_list ? m_list->names() : m_plain;
}

QStringList PickList::matches(const QString &typed, int limit) const
{
    QStringList found;
    if (isItem(typed))
        found.append(typed);
    auto add = [&](const QString &name) {
        if (!found.contains(name))
            found.append(name);
    };
    // The code lookup is tried only for at least 4 characters without a space, and only when the
    // text is not already an item. For example, "6901" is looked up, while "ab" is not.
    if (m_codeLookup && typed.size() >= 4 && !typed.contains(QLatin1Char(' ')) && found.isEmpty()) {
        const QString byCode = m_codeLookup(typed.trimmed());
        if (!byCode.isEmpty())
            add(byCode);
    }
    if (m_list) {
        // The list may hold a name twice; extra matches make up for the duplicates skipped.
        const QList<int> hits = m_list->search(typed, limit > 0 ? limit + 1 : 0);
        for (int i : hits)
            add(m_list->Items(i).name);
    } else {
        const pinyin::Matcher matcher(typed);
        for (int i = 0; i < m_plain.size(); ++i) {
            if (matcher.matches(m_plainKeys[i]))
                add(m_plain[i]);
        }
    }
    // The cut keeps the exact match and any code hit at the front, since they were added first.
    if (limit > 0 && found.size() > limit)
        found = found.mid(0, limit);
    return found;
}

bool PickList::acceptNewName()
{
    const QString name = text();
    // Refused when new names are off, the text is empty, or it is already an item. Nothing is
    // added twice.
    if (!m_acceptsNewNames || name.isEmpty() || isItem(name))
        return false;
    if (m_list) {
        m_list->AddPending(name);
    } else {
        m_plain.append(name);
        m_plainKeys.append(pinyin::searchKeys(name));
    }
    return true;
}

bool PickList::isDroppedDown() const
{
    return m_popup->isVisible();
}

void PickList::showPopup()
{
    openList(QString());
}

void PickList::hidePopup()
{
    m_popup->hide();
}

void PickList::openList(const QString &typed)
{
    const QStringList names = matches(typed);
    // No match hides the drop-down rather than showing an empty one.
    if (names.isEmpty()) {
        hidePopup();
        return;
    }
    m_popup->clear();
    m_popup->addItems(names);
    // The first row is highlighted so that Enter or Tab takes the first match.
    m_popup->setCurrentRow(0);
    placePopup();
    m_popup->show();
}

void PickList::placePopup()
{
    // At most 12 rows are sized: 30 matches still give a 12-row list that scrolls. The width is at
    // least the box's width. For example, with a box of 150 and a text hint of 250, the width
    // becomes min(400, 280) = 280.
    const int rows = qMin(m_popup->count(), 12);
    const int rowHeight = qMax(m_popup->sizeHintForRow(0), fontMetrics().height() + 4);
    const int width = qMax(this->width(), qMin(400, m_popup->sizeHintForColumn(0) + 30));
    m_popup->resize(width, rows * rowHeight + 2 * m_popup->frameWidth() + 2);
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen *screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        // A list that would pass the bottom of the available screen area is placed above the box
        // instead.
        if (at.y() + m_popup->height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
    }
    m_popup->move(at);
}

void PickList::moveEvent(QMoveEvent *e)
{
    QComboBox::moveEvent(e);
    // The drop-down is its own window, so it has to follow the box when the box moves.
    if (isDroppedDown())
        placePopup();
}

void PickList::onTextEdited(const QString &text)
{
    if (text.isEmpty())
        hidePopup();
    else
        openList(text);
    Q_EMIT userTextChanged(text);
}

void PickList::moveSelection(int delta)
{
    if (!isDroppedDown()) {
        // When the list is closed, the key only opens it. Empty text or an exact item shows all
        // names, with the current item highlighted; other text shows its matches. The delta is not
        // applied.
        openList(text().isEmpty() || isItem(text()) ? QString() : text());
        if (isItem(text())) {
            const auto found = m_popup->findItems(text(), Qt::MatchExactly);
            if (!found.isEmpty())
                m_popup->setCurrentItem(found.first());
        }
        return;
    }
    // The highlight is clamped to the list: PageDown from row 5 of 8 rows lands on row 7.
    const int row = qBound(0, m_popup->currentRow() + delta, m_popup->count() - 1);
    m_popup->setCurrentRow(row);
}

bool PickList::takeHighlighted()
{
    if (!isDroppedDown())
        return false;
    QListWidgetItem *item = m_popup->currentItem();
    hidePopup();
    if (!item)
        return false;
    // userTextChanged is emitted only when the taken name differs from the text. The result is
    // still true when the highlight already matched.
    if (item->text() != text()) {
        setText(item->text());
        Q_EMIT userTextChanged(item->text());
    }
    return true;
}

bool PickList::event(QEvent *e)
{
    // Tab is taken by QWidget::event before keyPressEvent sees it.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Ctrl+Tab is left to Qt. Outside a grid the highlighted name is still taken, and Tab then
        // moves the focus as usual.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & Qt::ControlModifier)) {
            takeHighlighted();
            if (m_overlay) {
                Q_EMIT tabPressed(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
    }
    return QComboBox::event(e);
}

void PickList::keyPressEvent(QKeyEvent *e)
{
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_Down:
        // Alt+Down outside a grid falls through to QComboBox. Plain Down opens the list or moves
        // down, as moveSelection decides.
        if (alt && !m_overlay)
            break;
        moveSelection(1);
        e->accept();
        return;
    case Qt::Key_Up:
        if (isDroppedDown()) {
            moveSelection(-1);
            e->accept();
            return;
        }
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (isDroppedDown()) {
            moveSelection(e->key() == Qt::Key_PageDown ? 10 : -10);
            e->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (isDroppedDown()) {
            hidePopup();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Outside a grid, Enter takes the highlight and is then handled by QComboBox.
        takeHighlighted();
        if (m_overlay) {
            Q_EMIT enterPressed();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_Left:
        if (alt && m_overlay) {
            takeHighlighted();
            if (e->key() == Qt::Key_Right)
                Q_EMIT altRight();
            else
                Q_EMIT altLeft();
            e->accept();
            return;
        }
        break;
    default: break;
    }
    QComboBox::keyPressEvent(e);
}

void PickList::focusOutEvent(QFocusEvent *e)
{
    // A click into the drop-down does not move the focus; anything else closes it.
    hidePopup();
    QComboBox::focusOutEvent(e);
    acceptNewName();
    Q_EMIT left();
}

} // namespace velmora
