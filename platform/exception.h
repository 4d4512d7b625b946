#pragma once
// The error object: every failure a command meets travels as one of these, carrying the text the
// error box shows. Nothing below the application catches it.

#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
    {
    }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return "Exception"; }

private:
    QString m_message;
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
