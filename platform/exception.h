#pragma once
// The error object: every failure a command meets travels as one of these, carrying the text the
// error box shows. Nothing below the application catches it.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    // The message in UTF-8, for whoever catches it as a std::exception.
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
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
