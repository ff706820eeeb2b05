// A ledger of the host completion callback for tests that start many
// acquisitions, on many threads, and must prove that each one that reached
// its start was completed exactly once, with its own object and user value.
//
// Every acquisition gets a user value of its own from LedgerNewUserValue,
// which also remembers the object it is started with.  The callback,
// LedgerOnDone, counts the calls per user value and notes every call that
// names an unknown user value, comes a second time, or brings another
// object.  A call on a thread marked as a host thread is a completion that
// the library forced (a time-out, a failed start, a stop); frames that land
// complete on the camera library's own threads.
//
// The ledger needs no test framework, so the fuzz target uses it as well.
#ifndef FENNICK_TESTS_COMPLETION_LEDGER_H
#define FENNICK_TESTS_COMPLETION_LEDGER_H

#include <stdint.h>

#include "fennick.h"

struct tLedgerTotals {
  uint64_t ullUserValues;   // user values handed out
  uint64_t ullCompletions;  // calls of the callback
  uint64_t ullForced;       // of them, calls on a host thread
  uint64_t ullDoubles;      // calls for a user value that had been completed already
  uint64_t ullWrongObject;  // calls whose object is not the one started with that user value
  uint64_t ullUnknown;      // calls with a user value the ledger never handed out
};

// Forgets every user value and count.  Not to be called while acquisitions
// may still complete.
void LedgerReset(void);

// A fresh user value for an acquisition about to be started with ptObj.
int32_t LedgerNewUserValue(tAcqObject *ptObj);

// The host completion callback to place in the context record.
void FENNICK_CDECL LedgerOnDone(tAcqObject *ptObj, int32_t lUserVal);

// Marks the calling thread as one of the host's: a completion delivered on
// it counts as forced.
void LedgerMarkHostThread(void);

// How often the callback was called for one user value (0 for an unknown one).
uint32_t LedgerCalls(int32_t lUserVal);

tLedgerTotals LedgerTotals(void);

// The acquisitions that reached their start among the simulator's logged
// calls from index ulFrom on.  Each acquisition start and each live start
// makes exactly one CorXferStart, whether it then succeeds or not; the
// software trigger makes one more to re-arm a frame already started, and
// only right after its "TriggerSource" = 2 write succeeded.  So the starts
// are the CorXferStart calls less those writes.  Returns -1 when the log did
// not keep every call since ulFrom (it is full), so the count cannot be had.
int64_t StartsInLog(uint32_t ulFrom, uint32_t ulXferStartOpCountAtFrom);

#endif
