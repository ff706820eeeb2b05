/* Thread stacks on Windows: the suite runs there under wine, whose own
 * debugger is not on hand, so only the reason is printed. */
#include "thread_stacks.h"

#include <stdio.h>

void PrintThreadStacks(unsigned ulTimeoutS) {
  (void)ulTimeoutS;
  fprintf(stderr, "thread stacks: not printed on this platform\n");
}
