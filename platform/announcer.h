#pragma once
// Tells a screen reader something while the keyboard focus stays where it is: a found line, a
// song that opened, a zoom level. Screen readers speak a notification as it appears, but not
// a change of the focused control's name or description, nor a label that changes while it is
// shown, so each message is a notification shown anew. It draws nothing.

#include <QWidget>

class Announcer : public QWidget
{
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent);

    // Speaks the message; the same message again is spoken again.
    void announce(const QString &message);
    const QString &message() const { return m_message; }

    // The announcer of the window the widget is in, made on first use (in a host of its own, so
    // that telling a message never lays the window out again).
    static Announcer *of(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    QString m_message;
};
