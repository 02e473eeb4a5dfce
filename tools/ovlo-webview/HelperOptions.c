/* ovlo-webview's command line. */
#include "WebViewHelper.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* fd -1, the zero hostPid and the null url mark options not yet given, which the final check
   tests. 800x600 applies when --size is absent. */
Options options = {.fd = -1, .width = 800, .height = 600};

void usage (const char* problem)
{
    fprintf (stderr,
             "ovlo-webview: %s\n"
             "usage: ovlo-webview --fd N --host-pid PID --url ADDRESS [--allow ADDRESS]...\n"
             "                    [--size WxH] [--parent XID] [--background RRGGBB]\n",
             problem);
    /* _exit skips atexit handlers and stdio flushing. stderr is unbuffered by default, so the
       message still appears. */
    _exit (exitUsage);
}

static long parseNumber (const char* text, int base, long min, long max, const char* what)
{
    char* end = NULL;
    /* errno is cleared so that a range error from strtol can be told apart from an earlier one.
       `end == text` catches text with no digits, and `*end` catches trailing characters. */
    errno = 0;
    const long value = strtol (text, &end, base);

    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        usage (what);

    return value;
}

/* The page is always served on the loopback interface. */
static const char* checkAddress (const char* address)
{
    const size_t length = strlen (address);

    if (length > maxAddressLength)
        usage ("the address is too long");

    for (size_t i = 0; i < length; ++i)
        if ((unsigned char)address[i] <= ' ' || address[i] == 0x7f)
            usage ("the address holds spaces or control characters");

    LoopbackOrigin origin;

    /* origins is filled by both --url and --allow, so its limit is checked apart from the limit on
       --allow. */
    if (options.numOrigins == maxAllowed + 1)
        usage ("too many addresses");

    if (!readLoopbackAddress (address, &origin))
        usage ("only loopback http addresses can be shown");

    /* A repeated origin is not stored again, but the address itself is still returned and used. */
    for (int i = 0; i < options.numOrigins; ++i)
        if (isSameLoopbackOrigin (&options.origins[i], &origin))
            return address;

    options.origins[options.numOrigins++] = origin;
    return address;
}

void parseOptions (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* name = argv[i];

        /* Every option takes a value, so a name given as the last argument is refused before it is
           even matched. */
        if (i + 1 >= argc)
            usage ("every option needs a value");

        const char* value = argv[++i];

        if (strcmp (name, "--fd") == 0)
            options.fd = (int)parseNumber (value, 10, 3, 1023, "--fd must be a descriptor >= 3");
        else if (strcmp (name, "--host-pid") == 0)
            options.hostPid = parseNumber (value, 10, 2, INT_MAX, "--host-pid must be a pid");
        else if (strcmp (name, "--url") == 0)
            options.url = checkAddress (value);
        else if (strcmp (name, "--allow") == 0)
        {
            if (options.numAllowed == maxAllowed)
                usage ("too many --allow addresses");

            options.allowed[options.numAllowed++] = checkAddress (value);
        }
        else if (strcmp (name, "--size") == 0)
        {
            int width = 0, height = 0, consumed = 0;

            /* %5d caps each number at five digits before the range check. %n records how far the
               scan got, so trailing text such as "800x600px" is refused. */
            if (sscanf (value, "%5dx%5d%n", &width, &height, &consumed) != 2 ||
                value[consumed] != '\0' || width < 1 || height < 1 || width > maxSide ||
                height > maxSide)
                usage ("--size must be WxH, each from 1 to 16384");

            options.width = width;
            options.height = height;
        }
        else if (strcmp (name, "--parent") == 0)
            options.parent = (unsigned long)parseNumber (value, 0, 1, 0x1fffffff,
                                                         "--parent must be an X11 window id");
        else if (strcmp (name, "--background") == 0)
        {
            const long rgb = parseNumber (value, 16, 0, 0xffffff, "--background must be RRGGBB");

            /* strtol with base 16 also takes shorter text such as "fff", so the length is checked
               apart from the value. */
            if (strlen (value) != 6)
                usage ("--background must be RRGGBB");

            /* For example, "ff8000" gives red 255/255 = 1.0, green 128/255 ≈ 0.502 and blue 0,
               fully opaque. */
            options.background = (GdkRGBA) {((rgb >> 16) & 0xff) / 255.0,
                                            ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
            options.hasBackground = TRUE;
        }
        else
            usage ("unknown option");
    }

    /* Options may come in any order, so the required ones can only be checked after the loop. */
    if (options.fd < 0 || options.hostPid == 0 || options.url == NULL)
        usage ("--fd, --host-pid and --url are required");
}
