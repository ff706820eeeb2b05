/* Compile-time checks of the camera library's contract: corapi.h declares
 * every operation of the table (corapi_ops.h) with the table's parameters,
 * the arguments of each take the table's bytes on 32-bit x86 (the N of its
 * Name@N in corapi.def, which the configure checks against the table), and
 * the public header's buffer-format codes are the camera library's, which
 * the library hands on unchanged. */
#include <stddef.h>

#include <type_traits>

#include "corapi_trace.h"
#include "fennick.h"

namespace {

// A stdcall argument takes whole 4-byte stack slots on 32-bit x86.
constexpr size_t kulStackSlotBytes = 4;
constexpr size_t kulX86PointerBytes = 4;
// The bytes of arguments are those of Name@N only where pointers take a slot.
constexpr bool kbX86Slots = sizeof(void *) == kulX86PointerBytes;

template <typename tFunction>
struct tArgumentBytes;

template <typename... tArgs>
struct tArgumentBytes<CORSTATUS(tArgs...)> {
  static constexpr size_t kulBytes =
      (size_t{0} + ... + ((sizeof(tArgs) + kulStackSlotBytes - 1) / kulStackSlotBytes * kulStackSlotBytes));
};

}  // namespace

#define FENNICK_CHECK_OPERATION(stem, bytes, parameters, arguments)                        \
  static_assert(std::is_same_v<decltype(&Cor##stem), CORSTATUS(COR_CALL *) parameters>,    \
                "corapi.h declares Cor" #stem " otherwise than corapi_ops.h");             \
  static_assert(!kbX86Slots || tArgumentBytes<CORSTATUS parameters>::kulBytes == (bytes), \
                "the arguments of Cor" #stem " take other bytes than corapi_ops.h says");
CORAPI_OPERATIONS(FENNICK_CHECK_OPERATION)
#undef FENNICK_CHECK_OPERATION

static_assert(static_cast<uint32_t>(GENIE_BUF_FORMAT_MONO8) == CORSIM_FORMAT_MONO8 &&
                  static_cast<uint32_t>(GENIE_BUF_FORMAT_MONO16) == CORSIM_FORMAT_MONO16,
              "the public header's buffer formats are the camera library's");
