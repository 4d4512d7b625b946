/*
 * Opens a connection to the print scheduler with a time limit on connecting and on later waits,
 * and turns failures into messages that name the scheduler. A timeout callback records in the
 * object that time ran out; both the check for a lost connection and the wording of the error read
 * that flag.
 */
#include "platform/spoolerconnection_p.h"

#include "platform/exception.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>

namespace {

// Never a password prompt on the terminal the program may have been started from: it would
// wait for an answer nobody gives. The exchange fails with the scheduler's refusal instead.
const char *noPassword(const char *, http_t *, const char *, const char *, void *)
{
    return nullptr;
}

} // namespace

SpoolerConnection::SpoolerConnection()
{
    cupsSetPasswordCB2(&noPassword, nullptr);
    QElapsedTimer clock;
    clock.start();
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                          kTimeoutSeconds * 1000, nullptr);
    if (!m_http) {
        // A null connection does not say why it failed, so the time spent tells: three seconds or
        // more is a timeout, less means nothing was there to connect to.
        if (clock.elapsed() >= kTimeoutSeconds * 1000) {
            m_timedOut = true;
            throwUnreachable();
        }
        throw Exception(QStringLiteral("Cannot reach the print spooler at %1: no scheduler is "
                                       "running there")
                            .arg(address()));
    }
    // The callback gets this object's address, so the object has to stay where it is while the
    // connection is open.
    httpSetTimeout(m_http, kTimeoutSeconds, &SpoolerConnection::giveUp, this);
}

SpoolerConnection::~SpoolerConnection()
{
    httpClose(m_http);
}

int SpoolerConnection::giveUp(http_t *, void *self)
{
    static_cast<SpoolerConnection *>(self)->m_timedOut = true;
    return 0; // stop waiting: the exchange fails
}

bool SpoolerConnection::lost() const
{
    return m_timedOut || httpError(m_http) != 0;
}

void SpoolerConnection::throwUnreachable() const
{
    // The constructor can get here with no connection, so m_http may be null.
    const int error = m_http ? httpError(m_http) : 0;
    // An error of 0 is worded as a timeout too, since strerror would describe it as a success.
    const QString why =
        m_timedOut || error == ETIMEDOUT || error == 0
            ? QStringLiteral("it did not answer within %1 seconds").arg(kTimeoutSeconds)
            : QString::fromLocal8Bit(std::strerror(error));
    throw Exception(QStringLiteral("Cannot reach the print spooler at %1: %2").arg(address(), why));
}

QString SpoolerConnection::address()
{
    const QString server = QString::fromUtf8(cupsServer());
    // A path is a local socket and has no port to add; a host is shown like "localhost:631".
    if (server.startsWith(QLatin1Char('/')))
        return server;
    return QStringLiteral("%1:%2").arg(server).arg(ippPort());
}

QString lastSpoolerError()
{
    const QString text = QString::fromUtf8(cupsLastErrorString());
    if (text.isEmpty() || text == QString::fromLocal8Bit(std::strerror(0)))
        return QString::fromUtf8(ippErrorString(cupsLastError()));
    return text;
}
