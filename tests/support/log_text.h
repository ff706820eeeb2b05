/* Comparing texts of the simulator's call log in the audits that walk the
 * whole log after every fuzz input and stress phase.
 *
 * A plain loop rather than strcmp: the sanitizers intercept strcmp and the
 * fuzzer traces every call of it, which made these walks a large share of
 * the fuzz target's time. */
#ifndef FENNICK_TESTS_LOG_TEXT_H
#define FENNICK_TESTS_LOG_TEXT_H

/* True when the two NUL-terminated texts are the same. */
inline bool LogTextIs(const char *szText, const char *szWant) {
  while (*szText != '\0' && *szText == *szWant) {
    ++szText;
    ++szWant;
  }
  return *szText == *szWant;
}

#endif /* FENNICK_TESTS_LOG_TEXT_H */
