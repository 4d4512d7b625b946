#pragma once
// One connection to the print scheduler (CUPS) on which no exchange waits longer than a few
// seconds: a scheduler that has stopped answering costs the window that long, not minutes.

#include <QDeadlineTimer>
#include <QString>

#include <cups/cups.h>

class SpoolerConnection
{
public:
    // Longest one exchange waits for the scheduler, libcups's own wait for the go-ahead to send
    // a request included; the messages state it. A scheduler that answers at all does so in
    // milliseconds.
    static constexpr int kTimeoutSeconds = 3;

    // Connects to the scheduler libcups is set to use (CUPS_SERVER, client.conf, else the local
    // one), or to the one given. Throws Exception, naming it, when there is none to connect to.
    SpoolerConnection();
    SpoolerConnection(const QByteArray &server, int port);
    ~SpoolerConnection();
    SpoolerConnection(const SpoolerConnection &) = delete;
    SpoolerConnection &operator=(const SpoolerConnection &) = delete;

    // The connection for one exchange (a request and its answer): the scheduler has
    // kTimeoutSeconds from now. Sending a document counts as progress, so each piece of it
    // starts the clock again.
    http_t *exchange();

    // After an exchange that failed: true when the scheduler stopped answering or the connection
    // broke, false when it answered with a refusal (refusal() then says what it means).
    bool lost() const;
    // Why the connection was lost, as the messages say it.
    QString lostReason() const;
    // Throws Exception: the spooler cannot be reached, and why.
    [[noreturn]] void throwUnreachable() const;
    // What the scheduler's refusal in the last exchange means for the user, with its own words.
    QString refusal() const;

    // The scheduler as the messages name it: its socket, or host and port.
    static QString address();
    // The scheduler this connection talks to, to reach it again from another thread.
    const QByteArray &server() const { return m_server; }
    int port() const { return m_port; }

private:
    void connectTo();
    static int stillWaiting(http_t *http, void *self);

    QByteArray m_server;
    int m_port = 0;
    http_t *m_http = nullptr;
    QDeadlineTimer m_deadline;
    bool m_timedOut = false;
};

// What the scheduler said of the last failed exchange, never a bare "Success" (libcups leaves an
// errno of 0 in its message when it has nothing to add).
QString lastSpoolerError();
