/* A library source that includes corapi.h without corapi_trace.h: its calls
 * would escape the trace, so it must not compile (tests/tables/). */
#include "corapi.h"

CORSTATUS UntracedOpen() { return CorManOpen(); }
