#include "platform/accessibility.h"

#include "platform/timage.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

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
        return picture.boundedTo(image->size());
    }
    QPoint imagePosition() const override { return rect().topLeft(); }
};

// A caption as it reads: "&&" is an ampersand, a single one marks the mnemonic.
QString withoutMnemonic(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && ++i == caption.size())
            break;
        out.append(caption[i]);
    }
    return out;
}

// A menu item that opens a submenu: Qt's own item, as the menu bar or menu shows it, with the
// popup state and the role in words.
class TSubmenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TSubmenuItemAccessible(QAction *action, QWidget *owner)
        : m_action(action)
        , m_owner(owner)
    {
    }

    bool isValid() const override { return m_action && m_owner && m_action->menu(); }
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
        return index == 0 ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == m_action->menu() ? 0 : -1;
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
            return QString::fromUtf16(kSubmenuDescription);
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.hasPopup = true;
        if (!m_owner->isVisible() || !m_action->isVisible())
            s.invisible = true;
        if (!m_action->isEnabled())
            s.disabled = true;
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
        return area.translated(m_owner->mapToGlobal(QPoint(0, 0)));
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString &name) override
    {
        if (name != showMenuAction() || !m_action->isEnabled())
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

    QPointer<QAction> m_action;
    QPointer<QWidget> m_owner;
};

// The menu bar or menu that shows an action.
QWidget *menuOwner(QAction *action)
{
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
    if (className == QLatin1String("QAction")) {
        auto *action = static_cast<QAction *>(object);
        if (action->menu()) {
            if (QWidget *owner = menuOwner(action))
                return new TSubmenuItemAccessible(action, owner);
        }
    }
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(factory);
}
