#include "platform/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class AnnouncerAccessible : public QAccessibleWidget
{
public:
    explicit AnnouncerAccessible(Announcer *announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<Announcer *>(widget())->message();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Announcer") && object && object->isWidgetType())
        return new AnnouncerAccessible(static_cast<Announcer *>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("Announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A point in the corner: shown, so that it counts as appearing, but never in the way.
    setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::announce(const QString &message)
{
    m_message = message;
    if (!isHidden())
        hide();
    raise();
    show();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

Announcer *Announcer::of(QWidget *widget)
{
    QWidget *window = widget->window();
    // Held in a host of no size and no layout: a widget shown or hidden in a window with a
    // layout (a main window's) lays the whole window out again, and one with a size repaints
    // what it covered, each time a message is told.
    auto *host =
        window->findChild<QWidget *>(QStringLiteral("AnnouncerHost"), Qt::FindDirectChildrenOnly);
    if (!host) {
        host = new QWidget(window);
        host->setObjectName(QStringLiteral("AnnouncerHost"));
        host->setAttribute(Qt::WA_TransparentForMouseEvents);
        host->setFocusPolicy(Qt::NoFocus);
        host->setGeometry(0, 0, 0, 0);
        host->raise();
        host->show();
    }
    if (auto *existing =
            host->findChild<Announcer *>(QStringLiteral("Announcer"), Qt::FindDirectChildrenOnly))
        return existing;
    return new Announcer(host);
}
