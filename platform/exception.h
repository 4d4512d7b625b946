#pragma once
// The error object: every failure a command meets travels as one of these, carrying the text the
// error box shows. Nothing below the application catches it.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message, QString reason = QString())
        : m_message(std::move(message))
        , m_reason(std::move(reason))
        , m_what(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    // Why, where the box's fixed words do not say it ("it is a directory"): for tools and logs,
    // never for the box.
    const QString &reason() const noexcept { return m_reason; }
    // The message in UTF-8, for whoever catches it as a std::exception.
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_reason;
    QByteArray m_what;
};

// The message as the error box shows it: a full stop appended where the text needs one. Apart
// from the box, so a tool can word its errors the same way without a GUI.
QString errorBoxText(const QString &message);

// A silent abort: unwinds a command without telling the user anything.
class EAbort : public Exception
{
public:
    EAbort()
        : Exception(QString())
    {
    }
};
