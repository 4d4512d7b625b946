#include "platform/tform.h"

#include <QAbstractButton>
#include <QAction>
#include <QMetaMethod>
#include <QWidget>

namespace {

QMetaMethod clickSignal(const QObject *component)
{
    const QMetaObject *meta = component->metaObject();
    if (qobject_cast<const QAction *>(component))
        return meta->method(meta->indexOfSignal("triggered(bool)"));
    if (qobject_cast<const QAbstractButton *>(component))
        return meta->method(meta->indexOfSignal("clicked(bool)"));
    return QMetaMethod();
}

void bind(QObject *component, QWidget *form)
{
    const QByteArray handler = component->property("onClick").toString().toLatin1();
    if (handler.isEmpty())
        return;
    const QMetaObject *meta = form->metaObject();
    const QByteArray signature = handler + "()";
    const QMetaMethod slot = meta->method(meta->indexOfSlot(signature.constData()));
    const QMetaMethod signal = clickSignal(component);
    // A form that names a handler it lacks is a programming error, not a user's.
    Q_ASSERT_X(slot.isValid() && signal.isValid(), "bindEventHandlers", handler.constData());
    if (slot.isValid() && signal.isValid())
        QObject::connect(component, signal, form, slot, Qt::QueuedConnection);
}

} // namespace

void bindEventHandlers(QWidget *form)
{
    for (QObject *component : form->findChildren<QObject *>()) {
        if (qobject_cast<QAction *>(component) || qobject_cast<QAbstractButton *>(component))
            bind(component, form);
    }
}
