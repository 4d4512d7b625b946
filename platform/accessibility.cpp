#include "platform/accessibility.h"

#include "platform/timage.h"
#include "platform/trichedit.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Qt's AT-SPI bridge has no role for a menu that is an item of another menu (it reports every
// item as "menu item"), so an item that opens a submenu names its role in words, in the
// program's language, where a screen reader speaks it: after the item's name.
const char16_t kSubmenuDescription[] = u"меню";

// The picture control: an image, with the name and description its form gives it.
class TImageAccessible : public QAccessibleWidget, public QAccessibleImageInterface
{
public:
    explicit TImageAccessible(TImage *image)
        : QAccessibleWidget(image, QAccessible::Graphic)
    {
    }

    // Accessibility bridges find the optional interfaces by asking here. The result is a void
    // pointer, so the cast to the exact base must come first: with several base classes, the
    // address of that base can differ from the address of the object.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ImageInterface)
            return static_cast<QAccessibleImageInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString imageDescription() const override { return text(QAccessible::Description); }
    // What shows of the picture: it is drawn unscaled from the corner and cut at the control.
    QSize imageSize() const override
    {
        auto *image = static_cast<TImage *>(widget());
        const QSize picture(image->graphic().width(), image->graphic().height());
        // Takes the smaller value in each dimension: a 400 by 300 picture in a 320 by 350 control
        // reports 320 by 300.
        return picture.boundedTo(image->size());
    }
    QPoint imagePosition() const override { return rect().topLeft(); }
};

// The rich-edit control as a screen reader reads it: Qt's text interface of a text edit, but
// over the text the pane gives out (PaneText), so that what it reads is what copy and the data
// tool give.
class TRichEditAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface
{
public:
    explicit TRichEditAccessible(TRichEdit *pane)
        : QAccessibleWidget(pane, QAccessible::EditableText)
    {
    }

    // Text and editable text are separate base classes at separate addresses, so each needs its
    // own cast before the pointer becomes void. Other types go to the base class.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        // As Qt's text edit has it, read-only or not; the user edits nothing through it.
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The three editing calls do nothing, so assistive software cannot change the text even while
    // the pane itself is not read-only.
    void deleteText(int, int) override {}
    void insertText(int, const QString &) override {}
    void replaceText(int, int, const QString &) override {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectableText = true;
        s.multiLine = true;
        if (pane()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return paneText().text();
        return QAccessibleWidget::text(t);
    }

    int characterCount() const override { return paneText().length(); }
    QString text(int startOffset, int endOffset) const override
    {
        return paneText().text(startOffset, endOffset);
    }

    int cursorPosition() const override { return toText(pane()->textCursor().position()); }
    void setCursorPosition(int position) override
    {
        // textCursor() returns a copy, so moving it changes nothing on screen until
        // setTextCursor() hands it back.
        QTextCursor cursor = pane()->textCursor();
        cursor.setPosition(toDocument(position));
        pane()->setTextCursor(cursor);
    }

    int selectionCount() const override { return pane()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = pane()->textCursor();
        // The pane has one selection at most, so index 0 is the one that can exist. For another
        // index, or with nothing selected, both offsets stay 0.
        if (index == 0 && cursor.hasSelection()) {
            *startOffset = toText(cursor.selectionStart());
            *endOffset = toText(cursor.selectionEnd());
        }
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = pane()->textCursor();
        cursor.setPosition(toDocument(startOffset));
        // The start becomes the anchor and the end becomes the caret. If the offsets come in
        // reverse order the same text is selected, with the caret at its beginning.
        cursor.setPosition(toDocument(endOffset), QTextCursor::KeepAnchor);
        pane()->setTextCursor(cursor);
    }
    void addSelection(int startOffset, int endOffset) override
    {
        // A text cursor holds a single range, so adding a selection replaces the one there was.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = pane()->textCursor();
        cursor.clearSelection();
        pane()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override
    {
        // The cursor's constructor takes a non-const document, hence the cast; the cursor is used
        // here for looking up positions and edits nothing.
        QTextCursor cursor(const_cast<QTextDocument *>(document()));
        cursor.setPosition(toDocument(offset));
        QRect r = pane()->cursorRect(cursor);
        const QTextBlock block = cursor.block();
        const QTextLine line = block.layout()
                                   ? block.layout()->lineForTextPosition(cursor.positionInBlock())
                                   : QTextLine();
        if (line.isValid()) {
            const int at = cursor.positionInBlock();
            // cursorRect() gives the caret's width, so the character's own width is measured
            // between the caret positions before and after it. The difference is 0 at the end of a
            // line and negative in right-to-left text; the minimum of 1 keeps the rectangle from
            // being empty or inverted.
            r.setWidth(std::max(1, int(line.cursorToX(at + 1) - line.cursorToX(at))));
        }
        // Qt's accessibility interface speaks in screen coordinates, while cursorRect() answers in
        // those of the viewport.
        return QRect(pane()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = pane()->viewport()->mapFromGlobal(point);
        // cursorForPosition() picks the nearest character even for a point outside, so without
        // this test a point beside the pane would seem to hit text.
        if (!pane()->viewport()->rect().contains(local))
            return -1;
        return toText(pane()->cursorForPosition(local).position());
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The end is visited first and the start last, so the start decides what finally shows.
        // This moves the user's caret to the start of the range and drops a selection, because
        // setPosition() without KeepAnchor moves the anchor too.
        QTextCursor cursor = pane()->textCursor();
        cursor.setPosition(toDocument(endIndex));
        pane()->setTextCursor(cursor);
        cursor.setPosition(toDocument(startIndex));
        pane()->setTextCursor(cursor);
        pane()->ensureCursorVisible();
    }

    // The run of one format around the offset, in the names the bridges read.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        const int pos = toDocument(offset);
        const QTextBlock block = document()->findBlock(pos);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.contains(pos))
                continue;
            *startOffset = toText(f.position());
            *endOffset = toText(f.position() + f.length());
            const QTextCharFormat format = f.charFormat();
            const QFont font = runFont(format, *document());
            QString out;
            if (format.background().style() != Qt::NoBrush)
                out += u"background-color:%1;"_qs.arg(format.background().color().name());
            if (format.foreground().style() != Qt::NoBrush)
                out += u"color:%1;"_qs.arg(format.foreground().color().name());
            out += u"font-family:\""_qs + font.family() + u"\";"_qs;
            if (font.pointSizeF() > 0)
                out += u"font-size:%1pt;"_qs.arg(font.pointSizeF());
            else if (font.pixelSize() > 0)
                out += u"font-size:%1px;"_qs.arg(font.pixelSize());
            out += font.bold() ? u"font-weight:bold;"_qs : u"font-weight:normal;"_qs;
            out += font.italic() ? u"font-style:italic;"_qs : u"font-style:normal;"_qs;
            if (font.underline())
                out += u"text-underline-style:solid;"_qs;
            if (font.strikeOut())
                out += u"text-line-through-type:single;"_qs;
            switch (format.verticalAlignment()) {
            case QTextCharFormat::AlignSuperScript:
                out += u"text-position:super;"_qs;
                break;
            case QTextCharFormat::AlignSubScript:
                out += u"text-position:sub;"_qs;
                break;
            default:
                out += u"text-position:baseline;"_qs;
                break;
            }
            out += u"text-align:"_qs + alignmentName(block.blockFormat().alignment()) + u';';
            return out;
        }
        return QString();
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        const auto [from, to] = around(toDocument(offset), type);
        return found(from, to, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        // One position before the start of the current unit lies in the unit before it. For a
        // paragraph starting at 10, position 9 is the previous paragraph's separator, which
        // around() counts as part of that paragraph's block.
        const auto [from, to] = around(around(toDocument(offset), type).first - 1, type);
        return found(from, to, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        const auto [from, to] = around(around(toDocument(offset), type).second, type);
        return found(from, to, startOffset, endOffset);
    }

private:
    TRichEdit *pane() const { return static_cast<TRichEdit *>(widget()); }
    const QTextDocument *document() const { return pane()->document(); }
    const PaneText &paneText() const { return pane()->paneText(); }
    int toText(int pos) const { return paneText().toText(pos); }
    int toDocument(int offset) const { return paneText().toDocument(offset); }

    QString found(int from, int to, int *startOffset, int *endOffset) const
    {
        *startOffset = toText(from);
        *endOffset = toText(to);
        return paneText().textBetween(from, to);
    }

    // The document positions of the unit of text around pos.
    std::pair<int, int> around(int pos, QAccessible::TextBoundaryType type) const
    {
        const int end = document()->characterCount() - 1;
        pos = std::clamp(pos, 0, end);
        QTextCursor cursor(const_cast<QTextDocument *>(document()));
        cursor.setPosition(pos);
        // A paragraph's pieces make one paragraph; the rest as Qt's own text edit has it.
        if (type == QAccessible::ParagraphBoundary)
            return paneText().paragraphPositions(pos);
        const QPair<int, int> at = QAccessible::qAccessibleTextBoundaryHelper(cursor, type);
        return {at.first, at.second};
    }
};

// A caption as it reads: "&&" is an ampersand, a single one marks the mnemonic.
QString withoutMnemonic(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The increment inside the condition skips the marker, and the character after it is
        // copied unexamined. "&File" gives "File", "A && B" gives "A & B", and a lone "&" at the
        // end is dropped.
        if (caption[i] == QLatin1Char('&') && ++i == caption.size())
            break;
        out.append(caption[i]);
    }
    return out;
}

// Whether a modal window (the about dialog, the error box) keeps the reader from window, as it
// keeps the mouse and the keys: every window but the modal one and its own, or for a window-modal
// one only the windows it stands over.
bool blockedByModal(const QWidget *window)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !window)
        return false;
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        if (w == modal)
            return false;
    }
    if (modal->windowModality() != Qt::WindowModal)
        return true;
    for (const QWidget *over = modal->parentWidget(); over; over = over->parentWidget()) {
        if (over->window() == window->window())
            return true;
    }
    return false;
}

// The window a menu belongs to: a popup's is the window of the bar or menu that opens it.
const QWidget *windowOf(const QWidget *owner)
{
    const QWidget *w = owner;
    while (w && w->windowType() == Qt::Popup && w->parentWidget())
        w = w->parentWidget();
    return w ? w->window() : nullptr;
}

// A menu item, as the menu bar or menu shows it: Qt's own item, but an item that opens a submenu
// says so (its popup state, and its role in words), and no item acts while a modal window keeps
// the reader from the window it belongs to. Qt's bridge reaches QAction::trigger() past the
// modal window's blocking, which holds only for the mouse and the keys.
class TMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TMenuItemAccessible(QAction *action, QWidget *owner)
        : m_action(action)
        , m_owner(owner)
    {
    }

    bool isValid() const override { return m_action && m_owner; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override
    {
        return m_owner ? m_owner->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_owner);
    }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && m_action->menu()
                   ? QAccessible::queryAccessibleInterface(m_action->menu())
                   : nullptr;
    }
    int childCount() const override { return m_action->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return withoutMnemonic(m_action->text());
        case QAccessible::Description:
            return m_action->menu() ? QString::fromUtf16(kSubmenuDescription) : QString();
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override
    {
        return m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (m_action->menu())
            s.hasPopup = true;
        if (!m_owner->isVisible() || !m_action->isVisible())
            s.invisible = true;
        if (!m_action->isEnabled())
            s.disabled = true;
        if (m_action->isCheckable()) {
            s.checkable = true;
            s.checked = m_action->isChecked();
        }
        s.focusable = true;
        if (activeAction() == m_action)
            s.focused = true;
        if (m_owner->style()->styleHint(QStyle::SH_Menu_MouseTracking))
            s.hotTracked = true;
        return s;
    }

    QRect rect() const override
    {
        QRect area;
        if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
            area = bar->actionGeometry(m_action);
        else if (auto *menu = qobject_cast<QMenu *>(m_owner))
            area = menu->actionGeometry(m_action);
        // actionGeometry() is relative to the bar or menu, so the rectangle is moved by the
        // owner's place on the screen.
        return area.translated(m_owner->mapToGlobal(QPoint(0, 0)));
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        if (m_action->isSeparator())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (!m_action->isEnabled() || blockedByModal(windowOf(m_owner)))
            return;
        if (name == pressAction() && !m_action->menu() && !m_action->isSeparator()) {
            m_action->trigger();
            return;
        }
        if (name != showMenuAction() || !m_action->menu())
            return;
        if (m_action->menu()->isVisible()) {
            m_action->menu()->hide();
        } else if (auto *bar = qobject_cast<QMenuBar *>(m_owner)) {
            bar->setActiveAction(m_action);
        } else if (auto *menu = qobject_cast<QMenu *>(m_owner)) {
            menu->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QAction *activeAction() const
    {
        if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
            return bar->activeAction();
        if (auto *menu = qobject_cast<QMenu *>(m_owner))
            return menu->activeAction();
        return nullptr;
    }

    // Neither object is owned here. The guarded pointers let isValid() notice when the action or
    // its owner has gone.
    QPointer<QAction> m_action;
    QPointer<QWidget> m_owner;
};

// A push button, check box or radio button of any of the program's windows, as Qt's own reads it
// (name, role, states, actions), but it does not act while a modal window keeps the reader from
// its window: Qt's bridge clicks it past the modal window's blocking, as it does menu items.
class TButtonAccessible : public QAccessibleWidget
{
public:
    explicit TButtonAccessible(QAbstractButton *button)
        : QAccessibleWidget(button)
    {
    }

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
    QPushButton *pushButton() const { return qobject_cast<QPushButton *>(widget()); }

    QAccessible::Role role() const override
    {
        if (QPushButton *push = pushButton(); push && push->menu())
            return QAccessible::ButtonMenu;
        if (button()->isCheckable())
            return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        return QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override
    {
        QString out;
        if (t == QAccessible::Name) {
            out = button()->accessibleName();
            if (out.isEmpty())
                out = withoutMnemonic(button()->text());
        } else if (t == QAccessible::Accelerator) {
            if (QPushButton *push = pushButton(); push && push->isDefault())
                out = QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
            if (out.isEmpty())
                out = QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        }
        return out.isEmpty() ? QAccessibleWidget::text(t) : out;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        QAbstractButton *b = button();
        if (b->isCheckable())
            s.checkable = true;
        if (b->isChecked())
            s.checked = true;
        else if (auto *box = qobject_cast<QCheckBox *>(b);
                 box && box->checkState() == Qt::PartiallyChecked)
            s.checkStateMixed = true;
        if (b->isDown())
            s.pressed = true;
        if (QPushButton *push = pushButton()) {
            if (push->isDefault())
                s.defaultButton = true;
            if (push->menu())
                s.hasPopup = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            if (role() == QAccessible::ButtonMenu)
                names << showMenuAction();
            else if (button()->isCheckable())
                names << toggleAction();
            else
                names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (!widget()->isEnabled() || blockedByModal(widget()->window()))
            return;
        if (name == pressAction() || name == showMenuAction()) {
            if (QPushButton *push = pushButton(); push && push->menu())
                push->showMenu();
            else
                button()->animateClick();
        } else if (name == toggleAction()) {
            button()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction() || name == toggleAction()) {
            const QKeySequence key = QKeySequence::mnemonic(button()->text());
            if (!key.isEmpty())
                return {key.toString(QKeySequence::NativeText)};
        }
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

// The menu bar or menu that shows an action.
QWidget *menuOwner(QAction *action)
{
    // An action may also sit in other widgets, such as a toolbar; these are passed over and the
    // first bar or menu found is taken. Both accepted types are widgets, which makes the static
    // cast valid.
    for (QObject *object : action->associatedObjects()) {
        if (qobject_cast<QMenuBar *>(object) || qobject_cast<QMenu *>(object))
            return static_cast<QWidget *>(object);
    }
    return nullptr;
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TImage"))
        return new TImageAccessible(static_cast<TImage *>(object));
    if (className == QLatin1String("TRichEdit"))
        return new TRichEditAccessible(static_cast<TRichEdit *>(object));
    // By the classes Qt's own factory knows them by; ours is asked first.
    if (className == QLatin1String("QPushButton") || className == QLatin1String("QCheckBox")
        || className == QLatin1String("QRadioButton"))
        return new TButtonAccessible(static_cast<QAbstractButton *>(object));
    if (className == QLatin1String("QAction")) {
        auto *action = static_cast<QAction *>(object);
        if (QWidget *owner = menuOwner(action))
            return new TMenuItemAccessible(action, owner);
    }
    return nullptr;
}

// Who heard of accessibility updates before us: the platform's bridge when none.
QAccessible::UpdateHandler s_nextHandler = nullptr;

// Whether a screen reader is to hear of an event. The pane's caret and selection moved while
// another window has the focus (find or the search of every song selected a hit) are not: a
// screen reader then speaks the selected word, unselected, and the word again, over the
// announcer, which says the hit with its line and place; it reads where the caret is when the
// pane has the focus back.
bool reachesScreenReader(const QAccessibleEvent &event)
{
    if (event.type() != QAccessible::TextSelectionChanged
        && event.type() != QAccessible::TextCaretMoved)
        return true;
    const auto *pane = qobject_cast<const TRichEdit *>(event.object());
    return !pane || pane->hasFocus();
}

void filterUpdate(QAccessibleEvent *event)
{
    if (!reachesScreenReader(*event))
        return;
    if (s_nextHandler) {
        s_nextHandler(event);
        return;
    }
    // Qt hands an update to the platform's bridge only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filterUpdate);
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(factory);
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(filterUpdate);
    if (before != filterUpdate)
        s_nextHandler = before;
}
