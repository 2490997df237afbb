// The rendezvous server table: device id -> up to three server addresses (port 60722) and the
// handle of the session that the last connect for that id reserved. Used only under gLock.
#pragma once

#include "platform.h"

#include <cstdint>

constexpr int kServInfoIdSize = 64;    // device ids of up to 63 characters, kept whole
constexpr int kServInfoHostSize = 40;  // each server text, at most 39 characters
constexpr int kServInfoTableSlots = 256;
constexpr uint16_t kNoSessionHandle = 0xFFFF;

struct ServInfoRecord {
    char szDID[kServInfoIdSize];  // also the record's key in the table
    char szHost[3][kServInfoHostSize];
    NetAddr Addr[3];              // ip 0 = unused entry
    uint16_t nSessionHandle;      // kNoSessionHandle = none
};

struct StrMap;

// Creates the table (256 slots); nullptr when memory is short.
StrMap* KORD_ServTable_New();
// Frees every record and the table.
void KORD_ServTable_Free(StrMap* table);
// The record of did, or nullptr. Caller holds gLock.
ServInfoRecord* KORD_ServTable_Find(StrMap* table, const char* did);

// Registers servers for did from a wrapped text "p=<list>;". Returns 0, QV_ERR_NOT_INIT,
// QV_ERR_BAD_ARG (empty text, or an id longer than 63 characters), -2 (no ";" in the text) or
// QV_ERR_NO_MEMORY. Takes gLock.
int KORD_SetServInfo(const char* did, const char* wrapped);

// Splits the list between "p=" and the first ";" at commas into up to three host texts of at
// most 39 characters (hosts zeroed by the caller). 0, or -2 when the text has no ";".
int KORD_ParseServList(const char* wrapped, char hosts[3][kServInfoHostSize]);
