/* Statuses of the Aravis backend and the texts that go with them.
 *
 * A status is CORARV_STATUS_TAG in the top byte, the number of a text
 * record in the middle 16 bits and the kind of failure in the lowest byte.
 * Each failure gets a record of its own, so CorManGetStatusTextEx can give
 * back what went wrong, Aravis's own message included, for as long as the
 * record is kept.  Only the time-out kind has COR_STATUS_TIMEOUT_BYTE as its
 * lowest byte.
 */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_STATUS_H
#define FENNICK_BACKENDS_ARAVIS_ARV_STATUS_H

#include <glib.h>
#include <stdint.h>

#include "corapi.h"
#include "corarv.h"

/* Records a text for a failure of that kind and returns its status; the
 * text is made like printf's. */
CORSTATUS ArvFail(uint32_t ulKind, const char *szFormat, ...) G_GNUC_PRINTF(2, 3);

/* The same for a failure Aravis reported: szWhat, then ": ", then Aravis's
 * message.  Frees the error. */
CORSTATUS ArvFailWithError(uint32_t ulKind, GError *ptError, const char *szFormat, ...) G_GNUC_PRINTF(3, 4);

/* Kind of a status of this backend (its lowest byte), 0 for another. */
uint32_t ArvStatusKind(CORSTATUS ulStatus);

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_STATUS_H */
