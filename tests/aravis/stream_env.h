// The environment of the backend's stream settings, for tests that set
// them: the variables, a case's values, and clearing them all again.
#ifndef FENNICK_TESTS_ARAVIS_STREAM_ENV_H
#define FENNICK_TESTS_ARAVIS_STREAM_ENV_H

#include <stdlib.h>

#include <vector>

#include "arv_settings.h"

struct EnvValue {
  const char *szName;
  const char *szValue;
};

inline constexpr const char *kaszStreamVariables[] = {
    FENNICK_ARAVIS_ENV_SOCKET_BUFFER, FENNICK_ARAVIS_ENV_PACKET_TIMEOUT, FENNICK_ARAVIS_ENV_FRAME_RETENTION,
    FENNICK_ARAVIS_ENV_PACKET_RESEND, FENNICK_ARAVIS_ENV_PACKET_SIZE,    FENNICK_ARAVIS_ENV_PACKET_DELAY,
};

inline void SetEnvValues(const std::vector<EnvValue> &atEnv) {
  for (const EnvValue &tEnv : atEnv) setenv(tEnv.szName, tEnv.szValue, 1);
}

inline void ClearStreamVariables() {
  for (const char *szName : kaszStreamVariables) unsetenv(szName);
}

#endif
