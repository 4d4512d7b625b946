#pragma once
// What a window's announcer said, in order: each message as it appeared, which is what a
// screen reader is told (an object shown). The suites that check what is heard share it.

#include "platform/announcer.h"

#include <QEvent>
#include <QStringList>

class Heard : public QObject
{
public:
    explicit Heard(QWidget *window)
        : m_announcer(Announcer::of(window))
    {
        m_announcer->installEventFilter(this);
    }

    QStringList messages;
    qsizetype count() const { return messages.size(); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            messages.append(m_announcer->message());
        return false;
    }

private:
    Announcer *m_announcer;
};
