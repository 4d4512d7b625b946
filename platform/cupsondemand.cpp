// libcups is loaded the first time the program talks to the print spooler, not when it starts:
// with the libraries it needs (TLS, Kerberos, DNS-SD, 21 in all) it was a sixth of the songbook's
// start-up, for a command most runs never use. Each libcups function the platform calls is
// defined here, with libcups's own declaration, and passes the call on to the library's, found
// on first use. A function added to the printing code needs its line in the list below; the
// link fails until it has one.

#include "platform/exception.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QString>

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

namespace {

// The soname libcups has kept since CUPS 1.2.
constexpr const char *kLibrary = "libcups.so.2";

void *library()
{
    static void *const handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

[[noreturn]] void unavailable(const char *function)
{
    const char *why = dlerror();
    throw Exception(QStringLiteral("The print spooler's library %1 cannot be used (%2): %3")
                        .arg(QLatin1String(kLibrary), QLatin1String(function),
                             why ? QString::fromLocal8Bit(why) : QStringLiteral("not found")));
}

template <typename Function> Function *resolve(const char *name)
{
    void *const handle = library();
    void *const symbol = handle ? dlsym(handle, name) : nullptr;
    if (!symbol)
        unavailable(name);
    return reinterpret_cast<Function *>(symbol);
}

} // namespace

// The function, its return type, its parameters, and its arguments as it passes them on.
#define BRUMVEL_CUPS(result, name, parameters, arguments)                                          \
    extern "C" result name parameters                                                              \
    {                                                                                              \
        static decltype(::name) *const real = resolve<decltype(::name)>(#name);                    \
        return real arguments;                                                                     \
    }

BRUMVEL_CUPS(ipp_status_t, cupsCancelJob2, (http_t * http, const char *name, int job_id, int purge),
             (http, name, job_id, purge))
BRUMVEL_CUPS(int, cupsCreateJob,
             (http_t * http, const char *name, const char *title, int num_options,
              cups_option_t *options),
             (http, name, title, num_options, options))
BRUMVEL_CUPS(ipp_t *, cupsDoRequest, (http_t * http, ipp_t *request, const char *resource),
             (http, request, resource))
BRUMVEL_CUPS(http_encryption_t, cupsEncryption, (void), ())
BRUMVEL_CUPS(const char *, cupsGetDefault2, (http_t * http), (http))
BRUMVEL_CUPS(ipp_t *, cupsGetResponse, (http_t * http, const char *resource), (http, resource))
BRUMVEL_CUPS(ipp_status_t, cupsLastError, (void), ())
BRUMVEL_CUPS(const char *, cupsLastErrorString, (void), ())
BRUMVEL_CUPS(const char *, cupsServer, (void), ())
BRUMVEL_CUPS(const char *, cupsUser, (void), ())
BRUMVEL_CUPS(void, cupsSetPasswordCB2, (cups_password_cb2_t cb, void *user_data), (cb, user_data))
BRUMVEL_CUPS(http_status_t, cupsStartDocument,
             (http_t * http, const char *name, int job_id, const char *docname, const char *format,
              int last_document),
             (http, name, job_id, docname, format, last_document))
BRUMVEL_CUPS(http_status_t, cupsWriteRequestData,
             (http_t * http, const char *buffer, size_t length), (http, buffer, length))
BRUMVEL_CUPS(http_uri_status_t, httpAssembleURI,
             (http_uri_coding_t encoding, char *uri, int urilen, const char *scheme,
              const char *username, const char *host, int port, const char *resource),
             (encoding, uri, urilen, scheme, username, host, port, resource))
BRUMVEL_CUPS(void, httpClose, (http_t * http), (http))
BRUMVEL_CUPS(http_t *, httpConnect2,
             (const char *host, int port, http_addrlist_t *addrlist, int family,
              http_encryption_t encryption, int blocking, int msec, int *cancel),
             (host, port, addrlist, family, encryption, blocking, msec, cancel))
BRUMVEL_CUPS(int, httpError, (http_t * http), (http))
BRUMVEL_CUPS(http_status_t, httpGetStatus, (http_t * http), (http))
BRUMVEL_CUPS(void, httpSetTimeout,
             (http_t * http, double timeout, http_timeout_cb_t cb, void *user_data),
             (http, timeout, cb, user_data))
BRUMVEL_CUPS(ipp_attribute_t *, ippAddString,
             (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char *name,
              const char *language, const char *value),
             (ipp, group, value_tag, name, language, value))
BRUMVEL_CUPS(ipp_attribute_t *, ippAddStrings,
             (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char *name, int num_values,
              const char *language, const char *const *values),
             (ipp, group, value_tag, name, num_values, language, values))
BRUMVEL_CUPS(void, ippDelete, (ipp_t * ipp), (ipp))
BRUMVEL_CUPS(const char *, ippErrorString, (ipp_status_t error), (error))
BRUMVEL_CUPS(ipp_attribute_t *, ippFindAttribute,
             (ipp_t * ipp, const char *name, ipp_tag_t value_tag), (ipp, name, value_tag))
BRUMVEL_CUPS(int, ippGetBoolean, (ipp_attribute_t * attr, int element), (attr, element))
BRUMVEL_CUPS(ipp_t *, ippGetCollection, (ipp_attribute_t * attr, int element), (attr, element))
BRUMVEL_CUPS(int, ippGetCount, (ipp_attribute_t * attr), (attr))
BRUMVEL_CUPS(int, ippGetInteger, (ipp_attribute_t * attr, int element), (attr, element))
BRUMVEL_CUPS(ipp_status_t, ippGetStatusCode, (ipp_t * ipp), (ipp))
BRUMVEL_CUPS(int, ippGetResolution,
             (ipp_attribute_t * attr, int element, int *yres, ipp_res_t *units),
             (attr, element, yres, units))
BRUMVEL_CUPS(const char *, ippGetString,
             (ipp_attribute_t * attr, int element, const char **language),
             (attr, element, language))
BRUMVEL_CUPS(ipp_t *, ippNewRequest, (ipp_op_t op), (op))
BRUMVEL_CUPS(int, ippPort, (void), ())
BRUMVEL_CUPS(pwg_media_t *, pwgMediaForPWG, (const char *pwg), (pwg))

#undef BRUMVEL_CUPS

// The one with a format: the resource is formatted here and the plain one does the rest, as
// libcups's own does.
extern "C" http_uri_status_t httpAssembleURIf(http_uri_coding_t encoding, char *uri, int urilen,
                                              const char *scheme, const char *username,
                                              const char *host, int port, const char *resourcef,
                                              ...)
{
    if (!resourcef || !uri || urilen < 1) {
        if (uri)
            *uri = '\0';
        return HTTP_URI_STATUS_BAD_ARGUMENTS;
    }
    char resource[1024];
    va_list ap;
    va_start(ap, resourcef);
    const int n = std::vsnprintf(resource, sizeof resource, resourcef, ap);
    va_end(ap);
    if (n < 0 || size_t(n) >= sizeof resource) {
        *uri = '\0';
        return HTTP_URI_STATUS_OVERFLOW;
    }
    return httpAssembleURI(encoding, uri, urilen, scheme, username, host, port, resource);
}
