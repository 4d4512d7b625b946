#pragma once
// One connection to the print scheduler (CUPS) on which no wait lasts longer than a few seconds:
// a scheduler that has stopped answering costs the window that long, not minutes.

#include <QString>

#include <cups/cups.h>

class SpoolerConnection
{
public:
    // Longest one exchange waits for the scheduler; libcups adds up to a second of its own while
    // it waits for the go-ahead to send a request. A scheduler that answers at all does so in
    // milliseconds.
    static constexpr int kTimeoutSeconds = 3;

    // Connects to the scheduler libcups is set to use (CUPS_SERVER, client.conf, else the local
    // one). Throws Exception, naming it, when there is none to connect to.
    SpoolerConnection();
    ~SpoolerConnection();
    SpoolerConnection(const SpoolerConnection &) = delete;
    SpoolerConnection &operator=(const SpoolerConnection &) = delete;

    http_t *http() const { return m_http; }

    // After an exchange that failed: true when the scheduler stopped answering or the connection
    // broke, false when it answered with a refusal (cupsLastError() then says which).
    bool lost() const;
    // Throws Exception: the spooler cannot be reached, and why.
    [[noreturn]] void throwUnreachable() const;

    // The scheduler as the messages name it: its socket, or host and port.
    static QString address();

private:
    static int giveUp(http_t *http, void *self);

    http_t *m_http = nullptr;
    bool m_timedOut = false;
};

// What the scheduler said of the last failed exchange, never a bare "Success" (libcups leaves an
// errno of 0 in its message when it has nothing to add).
QString lastSpoolerError();
