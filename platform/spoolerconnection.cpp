#include "platform/spoolerconnection_p.h"

#include "platform/exception.h"

#include <cerrno>
#include <cstring>

namespace {

// How often a wait looks at its deadline: libcups calls back when this passes in silence.
constexpr double kPollSeconds = 0.05;

// Never a password prompt on the terminal the program may have been started from: it would
// wait for an answer nobody gives. The exchange fails with the scheduler's refusal instead.
const char *noPassword(const char *, http_t *, const char *, const char *, void *)
{
    return nullptr;
}

QString addressOf(const QByteArray &server, int port)
{
    const QString name = QString::fromUtf8(server);
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("%1:%2").arg(name).arg(port);
}

// What an HTTP status from the scheduler means for the one printing.
QString httpMeaning(http_status_t status)
{
    switch (status) {
    case HTTP_STATUS_BAD_REQUEST:
        return QStringLiteral("it did not understand the request");
    case HTTP_STATUS_UNAUTHORIZED:
        return QStringLiteral("it asks for a password, which the songbook cannot give");
    case HTTP_STATUS_FORBIDDEN:
        return QStringLiteral("it does not let this user print");
    case HTTP_STATUS_NOT_FOUND:
        return QStringLiteral("it has no such printer");
    case HTTP_STATUS_REQUEST_TOO_LARGE:
        return QStringLiteral("it has no room for the job");
    case HTTP_STATUS_UPGRADE_REQUIRED:
        return QStringLiteral("it takes jobs over an encrypted connection only");
    case HTTP_STATUS_SERVER_ERROR:
        return QStringLiteral("it failed on its side");
    case HTTP_STATUS_SERVICE_UNAVAILABLE:
        return QStringLiteral("it is too busy to take the job");
    default:
        return QString();
    }
}

// The same for an IPP status.
QString ippMeaning(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("it does not let this user print");
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("it has no such printer or job");
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
        return QStringLiteral("it has no room for the job");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("the printer cannot print PDF documents");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return QStringLiteral("it is too busy to take the job");
    case IPP_STATUS_ERROR_INTERNAL:
        return QStringLiteral("it failed on its side");
    default:
        return QString();
    }
}

} // namespace

SpoolerConnection::SpoolerConnection()
    : m_server(cupsServer())
    , m_port(ippPort())
{
    connectTo();
}

SpoolerConnection::SpoolerConnection(const QByteArray &server, int port)
    : m_server(server)
    , m_port(port)
{
    connectTo();
}

void SpoolerConnection::connectTo()
{
    cupsSetPasswordCB2(&noPassword, nullptr);
    m_deadline.setRemainingTime(kTimeoutSeconds * 1000);
    m_http = httpConnect2(m_server.constData(), m_port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                          kTimeoutSeconds * 1000, nullptr);
    if (!m_http) {
        if (m_deadline.hasExpired()) {
            m_timedOut = true;
            throwUnreachable();
        }
        throw Exception(QStringLiteral("Cannot reach the print spooler at %1: no scheduler is "
                                       "running there")
                            .arg(addressOf(m_server, m_port)));
    }
    httpSetTimeout(m_http, kPollSeconds, &SpoolerConnection::stillWaiting, this);
}

SpoolerConnection::~SpoolerConnection()
{
    httpClose(m_http);
}

http_t *SpoolerConnection::exchange()
{
    m_deadline.setRemainingTime(kTimeoutSeconds * 1000);
    return m_http;
}

int SpoolerConnection::stillWaiting(http_t *, void *self)
{
    auto *connection = static_cast<SpoolerConnection *>(self);
    if (!connection->m_deadline.hasExpired())
        return 1; // go on waiting
    connection->m_timedOut = true;
    return 0; // stop: the exchange fails
}

bool SpoolerConnection::lost() const
{
    if (m_timedOut || httpError(m_http) != 0)
        return true;
    // No answer and no refusal: the scheduler closed the connection without a word.
    const http_status_t status = httpGetStatus(m_http);
    return status == HTTP_STATUS_ERROR;
}

QString SpoolerConnection::lostReason() const
{
    const int error = m_http ? httpError(m_http) : 0;
    if (m_timedOut || error == ETIMEDOUT)
        return QStringLiteral("it did not answer within %1 seconds").arg(kTimeoutSeconds);
    // However the close reaches us: the end of the stream, a write into a closed socket, or a
    // reset when our words were still unread at the other end.
    if (error == 0 || error == EPIPE || error == ECONNRESET)
        return QStringLiteral("it closed the connection before it answered");
    return QStringLiteral("the connection broke (%1)")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

void SpoolerConnection::throwUnreachable() const
{
    throw Exception(QStringLiteral("Cannot reach the print spooler at %1: %2")
                        .arg(addressOf(m_server, m_port), lostReason()));
}

QString SpoolerConnection::refusal() const
{
    const QString words = lastSpoolerError();
    const http_status_t http = m_http ? httpGetStatus(m_http) : HTTP_STATUS_NONE;
    QString meaning = http >= HTTP_STATUS_MULTIPLE_CHOICES ? httpMeaning(http) : QString();
    if (meaning.isEmpty())
        meaning = ippMeaning(cupsLastError());
    if (meaning.isEmpty())
        return words;
    return QStringLiteral("%1 (%2)").arg(meaning, words);
}

QString SpoolerConnection::address()
{
    return addressOf(QByteArray(cupsServer()), ippPort());
}

QString lastSpoolerError()
{
    const QString text = QString::fromUtf8(cupsLastErrorString());
    if (text.isEmpty() || text == QString::fromLocal8Bit(std::strerror(0)))
        return QString::fromUtf8(ippErrorString(cupsLastError()));
    return text;
}
