/*
 * Keeps the server addresses registered for each device id. QV_SetServInfo wraps the caller's list
 * as "p=...;" and passes it to KORD_SetServInfo, which finds or creates the record under gLock,
 * has KORD_ParseServList split the text and turns the pieces into addresses. Both refuse to work
 * before initialisation, which creates the table. Registering an id again replaces its servers but
 * keeps its session handle.
 */
#include "servinfo.h"

#include "session.h"
#include "strmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

StrMap* KORD_ServTable_New()
{
    return StrMap_New(kServInfoTableSlots);
}

void KORD_ServTable_Free(StrMap* table)
{
    StrMap_FreeAll(table);  // records are calloc'd
}

ServInfoRecord* KORD_ServTable_Find(StrMap* table, const char* did)
{
    if (!table || !did)
        return nullptr;
    void* v = nullptr;
    StrMap_Get(table, did, &v);
    return static_cast<ServInfoRecord*>(v);
}

int KORD_ParseServList(const char* wrapped, char hosts[3][kServInfoHostSize])
{
    const char* start = std::strstr(wrapped, "p=");
    const char* end = std::strchr(wrapped, ';');
    if (!end)
        return -2;
    start = start ? start + 2 : wrapped;
    // A "p=" found after the first ';' would put start past end and make the length below
    // negative; clamping gives an empty list instead.
    if (start > end)
        start = end;
    int i = 0;
    const char* piece = start;
    while (i < 3) {
        const char* comma = static_cast<const char*>(std::memchr(piece, ',', size_t(end - piece)));
        const char* pieceEnd = comma ? comma : end;
        size_t n = size_t(pieceEnd - piece);
        if (n > kServInfoHostSize - 1)
            n = kServInfoHostSize - 1;
        std::memcpy(hosts[i], piece, n);
        hosts[i][n] = '\0';
        ++i;
        if (!comma)
            break;
        piece = comma + 1;
    }
    return 0;
}

int KORD_SetServInfo(const char* did, const char* wrapped)
{
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (!did || !wrapped || wrapped[0] == '\0')
        return QV_ERR_BAD_ARG;
    // Ids are kept whole: cutting them could let two devices share one record.
    if (strnlen(did, kServInfoIdSize) > kServInfoIdSize - 1)
        return QV_ERR_BAD_ARG;

    std::lock_guard<std::mutex> lock(gLock);
    StrMap* table = gGlobal.pServInfoMap;
    // Checked again because de-initialisation may have freed the table before the lock was gained.
    if (!table || !gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    ServInfoRecord* rec = KORD_ServTable_Find(table, did);
    bool fresh = false;
    if (!rec) {
        rec = static_cast<ServInfoRecord*>(std::calloc(1, sizeof(ServInfoRecord)));
        if (!rec)
            return QV_ERR_NO_MEMORY;
        KORD_CopyField(rec->szDID, sizeof rec->szDID, did);
        rec->nSessionHandle = kNoSessionHandle;
        // The record goes in before the text is parsed, so a failed parse has to take a fresh one
        // out again.
        if (StrMap_Put(table, rec->szDID, rec) != 0) {
            std::free(rec);
            return QV_ERR_NO_MEMORY;
        }
        fresh = true;
    }
    char hosts[3][kServInfoHostSize] = {};
    int rc = KORD_ParseServList(wrapped, hosts);
    if (rc != 0) {
        if (fresh) {
            // Remove comes before free because the key passed to it lies inside the record.
            StrMap_Remove(table, rec->szDID);
            std::free(rec);
        }
        return rc;
    }
    // Reached only after a good parse, so a failed update leaves an existing record's servers as
    // they were.
    std::memcpy(rec->szHost, hosts, sizeof hosts);
    for (int i = 0; i < 3; ++i) {
        uint32_t ip = 0;
        // Only a dotted IPv4 address makes an entry; anything else leaves it unused, so a bad
        // text never turns into a send to the broadcast address.
        if (hosts[i][0] != '\0' && KORD_ParseIpv4(hosts[i], &ip))
            rec->Addr[i] = MakeAddr(ip, kServerPort);
        else
            rec->Addr[i].ip = 0;
        if (hosts[i][0] != '\0' && ip == 0)
            KORD_Trace(1, "server text %d of %s is not an IPv4 address; entry unused", i, did);
    }
    return 0;
}

extern "C" QV_API int32_t QV_SetServInfo(const char* pDID, const char* pServList)
{
    if (!pDID || !pServList)
        return QV_ERR_BAD_ARG;
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    // The wrapped text is 256 bytes, so a list of more than 251 characters cannot fit. Refuse it
    // rather than cut an address in half.
    if (std::strlen(pServList) > 251)
        return QV_ERR_BAD_ARG;
    char wrapped[256];
    // A ';' inside pServList ends the list there. An empty list becomes "p=;", which succeeds and
    // leaves all three entries unused.
    std::snprintf(wrapped, sizeof wrapped, "p=%s;", pServList);
    return KORD_SetServInfo(pDID, wrapped);
}
