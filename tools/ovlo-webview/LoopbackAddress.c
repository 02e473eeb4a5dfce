#include "LoopbackAddress.h"

#include <string.h>

static int isAllowedInRest (unsigned char c)
{
    /* The test c > ' ' keeps the NUL byte away from strchr, which would otherwise match the
       terminator. The test c < 0x7f refuses DEL and every non-ASCII byte. */
    return c > ' ' && c < 0x7f && strchr ("\\\"<>^`{|}", c) == NULL;
}

int readLoopbackAddress (const char* address, LoopbackOrigin* origin)
{
    static const char scheme[] = "http://";
    static const char* const hosts[] = {"127.0.0.1", "localhost", "[::1]"};

    if (address == NULL || strncmp (address, scheme, sizeof (scheme) - 1) != 0)
        return 0;

    const char* cursor = address + sizeof (scheme) - 1;
    const char* host = NULL;

    for (size_t i = 0; i < sizeof (hosts) / sizeof (hosts[0]); ++i)
        if (strncmp (cursor, hosts[i], strlen (hosts[i])) == 0 && cursor[strlen (hosts[i])] == ':')
            host = hosts[i];

    if (host == NULL)
        return 0;

    cursor += strlen (host) + 1;

    /* The port ends the authority: only its digits may come between the colon and the path, so
       user info, a second host or an empty port are refused here. */
    unsigned long port = 0;
    int digits = 0;

    for (; *cursor >= '0' && *cursor <= '9'; ++cursor, ++digits)
    {
        if (digits == 5 || (digits == 0 && *cursor == '0'))
            return 0;

        port = port * 10 + (unsigned long)(*cursor - '0');
    }

    /* "65536" passes the digit count and is refused here. A '?' right after the port is refused as
       well, since a '/' must follow. */
    if (digits == 0 || port > 65535 || *cursor != '/')
        return 0;

    for (; *cursor != '\0'; ++cursor)
        if (!isAllowedInRest ((unsigned char)*cursor))
            return 0;

    if (origin != NULL)
    {
        /* The longest host, "localhost", needs 10 bytes of the 16. Zeroing first leaves the rest
           of the array defined. */
        memset (origin, 0, sizeof (*origin));
        strcpy (origin->host, host);
        origin->port = (unsigned)port;
    }

    return 1;
}

int isSameLoopbackOrigin (const LoopbackOrigin* a, const LoopbackOrigin* b)
{
    return a->port == b->port && strcmp (a->host, b->host) == 0;
}
