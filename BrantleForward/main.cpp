// The forwarder's main: runs the link forwarder, holding the quit signals from its first instruction.
#include "BrantleForward/Forward.h"

#if defined(__x86_64__)
// The kernel starts the program here (a static program: no loader runs before it). One system call holds SIGHUP,
// SIGINT and SIGTERM, then the C library's own start follows with the stack the kernel gave.
asm(R"(
    .text
    .globl brantle_forward_entry
    .type brantle_forward_entry, @function
brantle_forward_entry:
    mov $14, %eax                       # rt_sigprocmask(SIG_BLOCK, &quit, NULL, 8)
    xor %edi, %edi
    lea brantle_forward_quit(%rip), %rsi
    xor %edx, %edx
    mov $8, %r10d
    syscall
    xor %edx, %edx                      # as the kernel left it: no loader's exit function for _start
    jmp _start
    .size brantle_forward_entry, .-brantle_forward_entry
    .section .rodata
    .balign 8
brantle_forward_quit:
    .quad (1 << (15 - 1)) | (1 << (2 - 1)) | (1 << (1 - 1))
    .text
)");
#endif

namespace
{

void holdAtStart(int, char **, char **)
{
    brantle::forward::holdQuitSignals();
}

// where the entry above is not built, before anything else of the program, even before main
[[gnu::section(".preinit_array"), gnu::used]] void (*atStart)(int, char **, char **) = &holdAtStart;

} // namespace

int main(int argc, char **argv)
{
    return brantle::forward::run(argc, argv);
}
