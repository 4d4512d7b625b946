#include "platform/exception.h"

QString errorBoxText(const QString &message)
{
    // Windows-1251 order: everything above '.' sorts after it, and so does every non-ASCII
    // character, since the code page puts them all above 0x7F.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}
