/* Makes chosen calls of a process fail, for the tests of the safe replace. Loaded
 * with LD_PRELOAD; the environment of the process says what fails:
 *
 *   STOCK_TRIM_FAIL        entries STEP[:ERRNO[:SKIP]] separated by commas: the
 *                          calls of STEP fail with ERRNO (a name such as EIO, the
 *                          default, or a number) once SKIP of them (default 0) went
 *                          through
 *   STOCK_TRIM_FAIL_PATH   only calls on a file whose path holds this text count
 *   STOCK_TRIM_FAIL_KILL   if set, the process kills itself with SIGKILL where it
 *                          would fail
 *   STOCK_TRIM_FAIL_STOP   a step: the process stops itself (SIGSTOP) at the first
 *                          call of it that counts, before the call is made or fails
 *   STOCK_TRIM_TRACE       a file to which the steps seen are appended, one a line
 *   STOCK_TRIM_FAIL_MEMORY K:N[:TEXT]: once the K-th read that counts (of a file
 *                          whose path holds TEXT, if given) has begun, the
 *                          allocations (malloc, calloc, realloc, and so operator
 *                          new) after the first N fail, as when memory runs out
 *
 * The steps: read (fread from a file open for reading), write (fwrite), flush
 * (fflush), close (fclose) and fsync of a file open for writing, fsync-folder
 * (fsync of a folder), fchmod, fchown, acl (fsetxattr or fremovexattr of the
 * access ACL), acl-read (getxattr of it), rename, link (linkat), open-unnamed
 * (open with O_TMPFILE) and open-named (open with O_CREAT). A failed stdio call
 * also sets the stream's error indicator, as a real failure does.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#define ACCESS_ACL "system.posix_acl_access"

static const struct {
    const char* name;
    int number;
} errorNames[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},         {"EPERM", EPERM},
    {"EACCES", EACCES}, {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EISDIR", EISDIR},
    {"ENOENT", ENOENT}, {"EXDEV", EXDEV},   {"EROFS", EROFS},
};

static int errorNumber(const char* text, size_t length) {
    for (size_t i = 0; i < sizeof errorNames / sizeof errorNames[0]; ++i) {
        if (strlen(errorNames[i].name) == length &&
            strncmp(errorNames[i].name, text, length) == 0) {
            return errorNames[i].number;
        }
    }
    return atoi(text);
}

typedef void (*AnyFunction)(void);

/* The function that `name` would have been without this library. */
static AnyFunction realFunction(const char* name) {
    union {
        void* object;
        AnyFunction function;
    } found;
    found.object = dlsym(RTLD_NEXT, name);
    return found.function;
}

#define REAL(name) ((__typeof__(&name))realFunction(#name))

/* The reads that counted so far, for STOCK_TRIM_FAIL_MEMORY. */
static int readsSeen;

/* Whether a read of `path` counts for STOCK_TRIM_FAIL_MEMORY. */
static int memoryCountsRead(const char* path) {
    const char* memory = getenv("STOCK_TRIM_FAIL_MEMORY");
    const char* first = memory != NULL ? strchr(memory, ':') : NULL;
    const char* text = first != NULL ? strchr(first + 1, ':') : NULL;
    return text == NULL || (path != NULL && strstr(path, text + 1) != NULL);
}

static int counts(const char* path) {
    const char* only = getenv("STOCK_TRIM_FAIL_PATH");
    return only == NULL || (path != NULL && strstr(path, only) != NULL);
}

/* Appends `line` to the trace. Through the real open, so that it is no step. */
static void traceLine(const char* line) {
    const char* trace = getenv("STOCK_TRIM_TRACE");
    if (trace == NULL) {
        return;
    }
    const int fd = ((int (*)(const char*, int, ...))realFunction("open"))(
        trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char text[128];
        const int length = snprintf(text, sizeof text, "%s\n", line);
        if (write(fd, text, (size_t)length) < 0) {
            perror("trace");
        }
        close(fd);
    }
}

/* Whether the next call of `step` on a file at `path` fails, and with which errno.
 * Each call that counts is also written to the trace. */
static int shouldFail(const char* step, const char* path, int* error) {
    if (!counts(path)) {
        return 0;
    }
    traceLine(step);
    static int stopped;
    const char* stop = getenv("STOCK_TRIM_FAIL_STOP");
    if (stop != NULL && !stopped && strcmp(stop, step) == 0) {
        stopped = 1;
        raise(SIGSTOP);
    }
    readsSeen += strcmp(step, "read") == 0 && memoryCountsRead(path);
    static int seen[64];
    const char* entries = getenv("STOCK_TRIM_FAIL");
    int index = 0;
    for (const char* entry = entries; entry != NULL && *entry != '\0'; ++index) {
        const char* end = strchr(entry, ',');
        const size_t length = end != NULL ? (size_t)(end - entry) : strlen(entry);
        const char* colon = memchr(entry, ':', length);
        const size_t nameLength = colon != NULL ? (size_t)(colon - entry) : length;
        if (strlen(step) == nameLength && strncmp(step, entry, nameLength) == 0 && index < 64) {
            int number = EIO;
            int skip = 0;
            if (colon != NULL) {
                const char* second = memchr(colon + 1, ':', length - nameLength - 1);
                const size_t numberLength =
                    second != NULL ? (size_t)(second - colon - 1) : length - nameLength - 1;
                number = errorNumber(colon + 1, numberLength);
                skip = second != NULL ? atoi(second + 1) : 0;
            }
            if (seen[index]++ >= skip) {
                if (getenv("STOCK_TRIM_FAIL_KILL") != NULL) {
                    kill(getpid(), SIGKILL);
                }
                *error = number;
                return 1;
            }
        }
        entry = end != NULL ? end + 1 : NULL;
    }
    return 0;
}

/* The path of an open descriptor, as /proc shows it. */
static const char* pathOf(int fd, char* buffer, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, buffer, size - 1);
    if (length < 0) {
        return NULL;
    }
    buffer[length] = '\0';
    return buffer;
}

static int openForWriting(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

/* Whether `step` fails on `stream`, when the stream is open for reading
 * (`writing` 0) or for writing (1). */
static int streamFails(const char* step, FILE* stream, int writing, int* error) {
    char path[4096];
    const int fd = stream != NULL ? fileno(stream) : -1;
    if (fd < 0 || openForWriting(fd) != writing) {
        return 0;
    }
    return shouldFail(step, pathOf(fd, path, sizeof path), error);
}

static int fdFails(const char* step, int fd, int* error) {
    char path[4096];
    return shouldFail(step, pathOf(fd, path, sizeof path), error);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
    int error = 0;
    if (streamFails("read", stream, 0, &error)) {
        /* Half of what was asked for, then the error. */
        const size_t got = REAL(fread)(buffer, size, count / 2, stream);
        fputc(0, stream);
        errno = error;
        return got;
    }
    return REAL(fread)(buffer, size, count, stream);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    int error = 0;
    if (streamFails("write", stream, 1, &error)) {
        /* Reading from a stream open only for writing sets its error indicator. */
        fgetc(stream);
        errno = error;
        return 0;
    }
    return REAL(fwrite)(buffer, size, count, stream);
}

int fflush(FILE* stream) {
    int error = 0;
    if (streamFails("flush", stream, 1, &error)) {
        fgetc(stream);
        errno = error;
        return EOF;
    }
    return REAL(fflush)(stream);
}

int fclose(FILE* stream) {
    int error = 0;
    if (streamFails("close", stream, 1, &error)) {
        REAL(fclose)(stream);
        errno = error;
        return EOF;
    }
    return REAL(fclose)(stream);
}

int fsync(int fd) {
    struct stat info;
    const int folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    int error = 0;
    if ((folder || openForWriting(fd)) && fdFails(folder ? "fsync-folder" : "fsync", fd, &error)) {
        errno = error;
        return -1;
    }
    return REAL(fsync)(fd);
}

int fchmod(int fd, mode_t mode) {
    int error = 0;
    if (fdFails("fchmod", fd, &error)) {
        errno = error;
        return -1;
    }
    return REAL(fchmod)(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    int error = 0;
    if (fdFails("fchown", fd, &error)) {
        errno = error;
        return -1;
    }
    return REAL(fchown)(fd, owner, group);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    int error = 0;
    if (strcmp(name, ACCESS_ACL) == 0 && fdFails("acl", fd, &error)) {
        errno = error;
        return -1;
    }
    return REAL(fsetxattr)(fd, name, value, size, flags);
}

int fremovexattr(int fd, const char* name) {
    int error = 0;
    if (strcmp(name, ACCESS_ACL) == 0 && fdFails("acl", fd, &error)) {
        errno = error;
        return -1;
    }
    return REAL(fremovexattr)(fd, name);
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
    int error = 0;
    if (strcmp(name, ACCESS_ACL) == 0 && shouldFail("acl-read", path, &error)) {
        errno = error;
        return -1;
    }
    return REAL(getxattr)(path, name, value, size);
}

int rename(const char* from, const char* to) {
    int error = 0;
    if (shouldFail("rename", to, &error)) {
        errno = error;
        return -1;
    }
    return REAL(rename)(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    int error = 0;
    if (shouldFail("link", to, &error)) {
        errno = error;
        return -1;
    }
    return REAL(linkat)(fromFolder, from, toFolder, to, flags);
}

/* Which step an open is; NULL for one that only opens. */
static const char* openStep(int flags) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        return "open-unnamed";
    }
    return (flags & O_CREAT) != 0 ? "open-named" : NULL;
}

static mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? (mode_t)va_arg(arguments, int)
               : 0;
}

static int openFails(int flags, const char* path, mode_t mode, int* error) {
    const char* step = openStep(flags);
    if (step == NULL) {
        return 0;
    }
    if (counts(path)) {
        char line[64];
        snprintf(line, sizeof line, "create-mode %04o", (unsigned)mode);
        traceLine(line);
    }
    return shouldFail(step, path, error);
}

/* -1 with errno set where the open of `path` is a step that fails, else 0. */
static int failedOpen(const char* path, int flags, mode_t mode) {
    int error = 0;
    if (openFails(flags, path, mode, &error)) {
        errno = error;
        return -1;
    }
    return 0;
}

/* The mode argument that an open which creates a file takes after `flags`. */
#define MODE_AFTER(flags)                         \
    va_list arguments;                            \
    va_start(arguments, flags);                   \
    const mode_t mode = modeOf(flags, arguments); \
    va_end(arguments)

int open(const char* path, int flags, ...) {
    MODE_AFTER(flags);
    return failedOpen(path, flags, mode) != 0 ? -1 : REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    MODE_AFTER(flags);
    return failedOpen(path, flags, mode) != 0 ? -1 : REAL(open64)(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    MODE_AFTER(flags);
    return failedOpen(path, flags, mode) != 0 ? -1 : REAL(openat)(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    MODE_AFTER(flags);
    return failedOpen(path, flags, mode) != 0 ? -1 : REAL(openat64)(folder, path, flags, mode);
}

/* Whether this allocation fails, by STOCK_TRIM_FAIL_MEMORY. Nothing here allocates. */
static int allocationFails(void) {
    static long allocations;
    const char* memory = getenv("STOCK_TRIM_FAIL_MEMORY");
    if (memory == NULL) {
        return 0;
    }
    const char* colon = strchr(memory, ':');
    if (colon == NULL || readsSeen < atoi(memory)) {
        return 0;
    }
    return allocations++ >= atol(colon + 1);
}

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
    if (allocationFails()) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (allocationFails()) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    if (allocationFails()) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_realloc(block, size);
}
