#include "reader_seal.h"

#include "library_messages.h" // GLINTMARK_UNDER_ASAN

#include <QtGlobal>

#if defined(GLINTMARK_SECCOMP) && !GLINTMARK_UNDER_ASAN
#include <cerrno>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace glintmark::reader {

namespace {
Seal sealed = Seal::Unavailable;
bool landlocked = false;
} // namespace

Seal readerSeal()
{
    return sealed;
}

bool readerLandlocked()
{
    return landlocked;
}

#if defined(GLINTMARK_SECCOMP) && !GLINTMARK_UNDER_ASAN

namespace {

// What reading documents and drawing their pictures calls on: reading
// files, memory, threads, time, its own answers (the socket it was given,
// memory files for large pictures, its standard error). Measured with
// strace over the corpus, the window's fonts and image plugins included.
constexpr const char* allowed[] = {
    "read",
    "readv",
    "pread64",
    "preadv",
    "write",
    "writev",
    "poll",
    "ppoll",
    "select",
    "pselect6",
    "epoll_create1",
    "epoll_ctl",
    "epoll_wait",
    "epoll_pwait",
    "futex",
    "futex_waitv",
    "access",
    "faccessat",
    "faccessat2",
    "readlink",
    "readlinkat",
    "newfstatat",
    "fstat",
    "stat",
    "lstat",
    "statx",
    "close",
    "close_range",
    "lseek",
    "madvise",
    "mmap",
    "munmap",
    "mremap",
    "mprotect",
    "brk",
    "mincore",
    "getrandom",
    "rt_sigprocmask",
    "rt_sigaction",
    "rt_sigreturn",
    "sigaltstack",
    "restart_syscall",
    "fcntl",
    "memfd_create",
    "ftruncate",
    "sendmsg",
    "recvmsg",
    "getdents64",
    "getpid",
    "gettid",
    "getppid",
    "getuid",
    "geteuid",
    "getgid",
    "getegid",
    "getresuid",
    "getresgid",
    "exit",
    "exit_group",
    "eventfd2",
    "pipe2",
    "dup",
    "dup2",
    "dup3",
    "sched_getaffinity",
    "sched_yield",
    "sched_getparam",
    "sched_getscheduler",
    "rseq",
    "set_robust_list",
    "get_robust_list",
    "membarrier",
    "clock_gettime",
    "clock_getres",
    "clock_nanosleep",
    "nanosleep",
    "gettimeofday",
    "timerfd_create",
    "timerfd_settime",
    "fadvise64",
    "fstatfs",
    "statfs",
    "uname",
    "sysinfo",
    "getcwd",
    "getrusage",
    "times",
    "getpriority",
    "tgkill", // raise() on itself, as abort() does
};

// Where the kernel has Landlock, the file system itself is closed to the
// reader's writes, whatever call would make them: no file written, made,
// removed or run anywhere. (Reading stays open: documents, fonts and
// image plugins lie anywhere.)
bool closeFileSystemToWrites()
{
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE
        | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR
        | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK
        | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    const long ruleset = ::syscall(__NR_landlock_create_ruleset, &attributes, sizeof attributes, 0);
    if (ruleset < 0)
        return false; // a kernel without it
    const bool restricted = ::syscall(__NR_landlock_restrict_self, int(ruleset), 0) == 0;
    ::close(int(ruleset));
    return restricted;
}

bool allow(scmp_filter_ctx filter, const char* name)
{
    const int call = seccomp_syscall_resolve_name(name);
    return call == __NR_SCMP_ERROR || seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
}

} // namespace

Seal sealReader()
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return Seal::Unavailable;
    landlocked = closeFileSystemToWrites();
    // Anything not allowed fails as a forbidden call does, rather than
    // ending the reader: libraries that probe (a cache to write, a name
    // service to ask) go on without.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter)
        return Seal::Unavailable;
    bool made = true;
    for (const char* name : allowed)
        made = made && allow(filter, name);
    // Files are opened for reading only: nothing made, nothing written.
    constexpr scmp_datum_t opening = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    made = made
        && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                            SCMP_A2(SCMP_CMP_MASKED_EQ, opening, scmp_datum_t(O_RDONLY)))
            == 0
        && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                            SCMP_A1(SCMP_CMP_MASKED_EQ, opening, scmp_datum_t(O_RDONLY)))
            == 0;
    // Threads, but no new process; clone3 hides its flags, so it is told
    // it does not exist and the C library falls back to clone.
    made = made
        && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                            SCMP_A0(SCMP_CMP_MASKED_EQ, scmp_datum_t(CLONE_THREAD), scmp_datum_t(CLONE_THREAD)))
            == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // Limits read, never raised; a thread named; a terminal asked whether it is one.
    made = made && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A2(SCMP_CMP_EQ, 0)) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_GET_NAME)) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, TCGETS)) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, FIONREAD)) == 0;
    const bool loaded = made && seccomp_load(filter) == 0;
    seccomp_release(filter);
    sealed = loaded ? Seal::Sealed : Seal::Unavailable;
    return sealed;
}

#else

// Windows keeps its readers in a job object instead; a sanitizer build's
// leak check at exit needs to stop the reader's threads from a process of
// its own, which the filter forbids.
Seal sealReader()
{
    return Seal::Unavailable;
}

#endif

} // namespace glintmark::reader
