/* The stacks of every thread of this test program, printed to the error
 * stream: what a test that has found itself stuck prints before it ends,
 * so that the hang's report says where each thread waits. */
#ifndef FENNICK_TESTS_THREAD_STACKS_H
#define FENNICK_TESTS_THREAD_STACKS_H

/* Prints the stacks, waiting at most ulTimeoutS seconds for them; prints
 * one line saying why instead where they cannot be had. */
void PrintThreadStacks(unsigned ulTimeoutS);

#endif
