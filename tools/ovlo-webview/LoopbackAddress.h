/* The addresses ovlo-webview may show: the editor's page, always served over plain HTTP on the
   loopback interface. Plain C, no GTK, so that the fuzz tree builds it on its own. */
#pragma once

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct
    {
        char host[16]; /* "127.0.0.1", "localhost" or "[::1]", as written in the address */
        unsigned port; /* 1 to 65535 */
    } LoopbackOrigin;

    /* Reads ADDRESS as exactly "http://HOST:PORT/REST": HOST one of the three loopback names,
       PORT in decimal without a leading zero, REST printable ASCII without spaces, backslashes,
       quotes or angle brackets. Nothing else is read as a loopback address: no user info
       ("http://127.0.0.1:1@192.0.2.2:80/"), no empty or missing port, no other scheme or case.
       Returns 1 and fills ORIGIN when it is one, otherwise 0. */
    int readLoopbackAddress (const char* address, LoopbackOrigin* origin);

    /* Whether two origins are the same scheme, host and port. */
    int isSameLoopbackOrigin (const LoopbackOrigin* a, const LoopbackOrigin* b);

#ifdef __cplusplus
}
#endif
