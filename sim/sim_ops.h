/* The camera-library operations the simulator implements, as numbers: they
 * index the fault table, the names of the log and the per-thread counts. */
#ifndef FENNICK_SIM_OPS_H
#define FENNICK_SIM_OPS_H

#include <stdint.h>

#include "corapi_ops.h"

/* The operations of corapi_ops.h, in its order: kSimOp<stem>. */
#define FENNICK_SIM_OP(stem, bytes, parameters, arguments) kSimOp##stem,
enum eSimOp : uint32_t { CORAPI_OPERATIONS(FENNICK_SIM_OP) kSimOpCount };
#undef FENNICK_SIM_OP

#endif /* FENNICK_SIM_OPS_H */
