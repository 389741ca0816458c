// A preloaded stand-in for the C library's file calls, for scripts/state-walk: it writes a journal
// of what a program does to the files under one folder, and can make that folder behave as a full
// disk, read-only media or a file system without hard links. Built as a module and put in front
// of the C library with LD_PRELOAD; each stand-in calls the next definition (the C library's).
//
// Environment:
//   KORVANE_JOURNAL=FILE        append one record per call to FILE (below); without it nothing is
//                               written
//   KORVANE_JOURNAL_ROOT=DIR    the folder watched (an absolute path without symbolic links);
//                               calls on files outside it pass untouched
//   KORVANE_FAULT_NO_LINKS=1    link() and linkat() fail with EPERM, as on FAT and exFAT
//   KORVANE_FAULT_FULL_AFTER=N  writes under DIR fail with ENOSPC once N bytes were written there
//   KORVANE_FAULT_READ_ONLY=1   every call that would change DIR fails with EROFS
//
// Records, in the order the calls returned (a line each; W is followed by its bytes):
//   O DEV:INO PATH              a file opened (created, if new) for writing at PATH
//   W DEV:INO OFFSET LENGTH     LENGTH bytes written at OFFSET, then the bytes themselves
//   T DEV:INO LENGTH            the file cut or grown to LENGTH
//   S DEV:INO                   the file synced (fsync, fdatasync)
//   R FROM TO | U PATH | D PATH | M PATH | L FROM TO
//                               rename, unlink, remove a folder, make a folder, hard link
// Paths are absolute. Only calls that succeeded are recorded. Writes the program makes through
// the C library's own buffered streams (fopen, fstreams) are not seen: the store writes through
// these calls.
//
// Invariants:
//  1. A record is written whole before the call returns to the program (one write() of the
//     journal, opened O_APPEND, under a lock): a journal read at any moment ends at a record's end
//     or inside the last one, which a reader drops.
//  2. Without KORVANE_JOURNAL and the fault variables every call passes to the C library as it is.

#undef _FORTIFY_SOURCE  // the stand-ins replace the functions the fortified wrappers call
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace {

pthread_mutex_t journalLock = PTHREAD_MUTEX_INITIALIZER;
int journalFd = -2;  // -2: not opened yet, -1: no journal
char root[PATH_MAX];
size_t rootLength = 0;
bool noLinks = false;
bool readOnly = false;
long long fullAfter = -1;
long long writtenUnderRoot = 0;
constexpr int kTrackedFds = 65536;
bool tracked[kTrackedFds];

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

#define NEXT(name) static const auto real = next<decltype(&::name)>(#name)

void setUp() {
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  pthread_once(&once, [] {
    const char* folder = getenv("KORVANE_JOURNAL_ROOT");
    if (folder && strlen(folder) < sizeof root - 1) {
      strcpy(root, folder);
      rootLength = strlen(root);
      while (rootLength > 1 && root[rootLength - 1] == '/') root[--rootLength] = '\0';
    }
    noLinks = getenv("KORVANE_FAULT_NO_LINKS") != nullptr;
    readOnly = getenv("KORVANE_FAULT_READ_ONLY") != nullptr && rootLength > 0;
    if (const char* after = getenv("KORVANE_FAULT_FULL_AFTER"); after && rootLength > 0) {
      fullAfter = atoll(after);
    }
    journalFd = -1;
    if (const char* journal = getenv("KORVANE_JOURNAL"); journal && rootLength > 0) {
      NEXT(open);
      journalFd = real(journal, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
  });
}

bool underRoot(const char* path) {
  return rootLength > 0 && strncmp(path, root, rootLength) == 0 &&
         (path[rootLength] == '/' || path[rootLength] == '\0');
}

/// `path` (relative to the folder `dirFd`) made absolute, its folder's symbolic links resolved;
/// empty when the folder cannot be named.
bool absolutePath(int dirFd, const char* path, char* out) {
  char folder[PATH_MAX];
  if (path[0] == '/') {
    folder[0] = '\0';
  } else if (dirFd == AT_FDCWD) {
    if (!getcwd(folder, sizeof folder)) return false;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
    const ssize_t n = readlink(link, folder, sizeof folder - 1);
    if (n < 0) return false;
    folder[n] = '\0';
  }
  char joined[2 * PATH_MAX];
  snprintf(joined, sizeof joined, "%s%s%s", folder, folder[0] ? "/" : "", path);
  // The folder part resolved, the last name kept (it may not exist, or be a link itself).
  char* slash = strrchr(joined, '/');
  char resolved[PATH_MAX];
  if (slash == joined) {
    strcpy(resolved, "");
  } else {
    *slash = '\0';
    if (!realpath(joined, resolved)) return false;
    *slash = '/';
  }
  const size_t head = strlen(resolved);
  const size_t tail = strlen(slash);
  if (head + tail >= PATH_MAX) return false;
  memcpy(out, resolved, head);
  memcpy(out + head, slash, tail + 1);
  return true;
}

/// Whether `path` lies in the watched folder; `out` is its absolute path then, else empty.
bool watched(int dirFd, const char* path, char* out) {
  setUp();
  out[0] = '\0';
  if (path && rootLength > 0 && absolutePath(dirFd, path, out) && underRoot(out)) return true;
  out[0] = '\0';
  return false;
}

/// Whether either path lies in the watched folder; both made absolute as watched() does.
bool eitherWatched(int fromDir, const char* from, char* fromOut, int toDir, const char* to,
                   char* toOut) {
  const bool first = watched(fromDir, from, fromOut);
  const bool second = watched(toDir, to, toOut);
  return first || second;
}

bool fdWatched(int fd) {
  return fd >= 0 && fd < kTrackedFds && tracked[fd];
}

void record(const char* head, const void* bytes = nullptr, size_t length = 0) {
  if (journalFd < 0) return;
  pthread_mutex_lock(&journalLock);
  NEXT(write);
  const size_t headLength = strlen(head);
  char* whole = static_cast<char*>(malloc(headLength + length));
  if (whole) {
    memcpy(whole, head, headLength);
    if (length) memcpy(whole + headLength, bytes, length);
    size_t done = 0;
    while (done < headLength + length) {
      const ssize_t n = real(journalFd, whole + done, headLength + length - done);
      if (n <= 0 && errno != EINTR) break;
      if (n > 0) done += static_cast<size_t>(n);
    }
    free(whole);
  }
  pthread_mutex_unlock(&journalLock);
}

bool identity(int fd, char* out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  snprintf(out, 64, "%llu:%llu", static_cast<unsigned long long>(st.st_dev),
           static_cast<unsigned long long>(st.st_ino));
  return true;
}

void recordPath(char kind, const char* path) {
  char head[PATH_MAX + 8];
  snprintf(head, sizeof head, "%c %s\n", kind, path);
  record(head);
}

void recordTwo(char kind, const char* from, const char* to) {
  char head[2 * PATH_MAX + 8];
  snprintf(head, sizeof head, "%c %s %s\n", kind, from, to);
  record(head);
}

void recordWrite(int fd, long long offset, const void* bytes, size_t length) {
  char id[64];
  if (!identity(fd, id)) return;
  char head[160];
  snprintf(head, sizeof head, "W %s %lld %zu\n", id, offset, length);
  record(head, bytes, length);
}

void recordFd(char kind, int fd, long long value, bool withValue) {
  char id[64];
  if (!identity(fd, id)) return;
  char head[160];
  if (withValue) {
    snprintf(head, sizeof head, "%c %s %lld\n", kind, id, value);
  } else {
    snprintf(head, sizeof head, "%c %s\n", kind, id);
  }
  record(head);
}

/// Whether a write of `length` bytes to `fd` finds the disk full; counts it when it does not.
bool diskFull(int fd, size_t length) {
  if (fullAfter < 0 || !fdWatched(fd) || length == 0) return false;
  pthread_mutex_lock(&journalLock);
  const bool full = writtenUnderRoot + static_cast<long long>(length) > fullAfter;
  if (!full) writtenUnderRoot += static_cast<long long>(length);
  pthread_mutex_unlock(&journalLock);
  if (full) errno = ENOSPC;
  return full;
}

int fail(int error) {
  errno = error;
  return -1;
}

int opened(int fd, int dirFd, const char* path, int flags) {
  if (fd < 0 || fd >= kTrackedFds) return fd;
  tracked[fd] = false;
  char absolute[PATH_MAX];
  if ((flags & (O_WRONLY | O_RDWR)) == 0 || !watched(dirFd, path, absolute)) return fd;
  tracked[fd] = true;
  char id[64];
  if (!identity(fd, id)) return fd;
  char head[PATH_MAX + 96];
  snprintf(head, sizeof head, "O %s %s\n", id, absolute);
  record(head);
  if (flags & O_TRUNC) recordFd('T', fd, 0, true);
  return fd;
}

bool opensForChange(int dirFd, const char* path, int flags) {
  char absolute[PATH_MAX];
  return readOnly && (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) &&
         watched(dirFd, path, absolute);
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, int) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  NEXT(open);
  setUp();
  if (opensForChange(AT_FDCWD, path, flags)) return fail(EROFS);
  return opened(real(path, flags, mode), AT_FDCWD, path, flags);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  NEXT(open64);
  setUp();
  if (opensForChange(AT_FDCWD, path, flags)) return fail(EROFS);
  return opened(real(path, flags, mode), AT_FDCWD, path, flags);
}

int openat(int dirFd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  NEXT(openat);
  setUp();
  if (opensForChange(dirFd, path, flags)) return fail(EROFS);
  return opened(real(dirFd, path, flags, mode), dirFd, path, flags);
}

int openat64(int dirFd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  NEXT(openat64);
  setUp();
  if (opensForChange(dirFd, path, flags)) return fail(EROFS);
  return opened(real(dirFd, path, flags, mode), dirFd, path, flags);
}

int creat(const char* path, mode_t mode) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int close(int fd) {
  NEXT(close);
  if (fd >= 0 && fd < kTrackedFds) tracked[fd] = false;
  return real(fd);
}

int dup(int fd) {
  NEXT(dup);
  const int copy = real(fd);
  if (copy >= 0 && copy < kTrackedFds) tracked[copy] = fdWatched(fd);
  return copy;
}

int dup2(int fd, int to) {
  NEXT(dup2);
  const int copy = real(fd, to);
  if (copy >= 0 && copy < kTrackedFds) tracked[copy] = fdWatched(fd);
  return copy;
}

ssize_t write(int fd, const void* bytes, size_t length) {
  NEXT(write);
  if (diskFull(fd, length)) return -1;
  const ssize_t n = real(fd, bytes, length);
  if (n > 0 && fdWatched(fd)) {
    recordWrite(fd, static_cast<long long>(lseek(fd, 0, SEEK_CUR)) - n, bytes,
                static_cast<size_t>(n));
  }
  return n;
}

ssize_t pwrite(int fd, const void* bytes, size_t length, off_t offset) {
  NEXT(pwrite);
  if (diskFull(fd, length)) return -1;
  const ssize_t n = real(fd, bytes, length, offset);
  if (n > 0 && fdWatched(fd)) recordWrite(fd, offset, bytes, static_cast<size_t>(n));
  return n;
}

ssize_t pwrite64(int fd, const void* bytes, size_t length, off64_t offset) {
  NEXT(pwrite64);
  if (diskFull(fd, length)) return -1;
  const ssize_t n = real(fd, bytes, length, offset);
  if (n > 0 && fdWatched(fd)) recordWrite(fd, offset, bytes, static_cast<size_t>(n));
  return n;
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  NEXT(writev);
  size_t length = 0;
  for (int i = 0; i < count; ++i) length += parts[i].iov_len;
  if (diskFull(fd, length)) return -1;
  const off_t at = fdWatched(fd) ? lseek(fd, 0, SEEK_CUR) : 0;
  const ssize_t n = real(fd, parts, count);
  if (n > 0 && fdWatched(fd)) {
    char* bytes = static_cast<char*>(malloc(static_cast<size_t>(n)));
    size_t done = 0;
    for (int i = 0; bytes && i < count && done < static_cast<size_t>(n); ++i) {
      const size_t take = parts[i].iov_len < n - done ? parts[i].iov_len : n - done;
      memcpy(bytes + done, parts[i].iov_base, take);
      done += take;
    }
    if (bytes) recordWrite(fd, at, bytes, static_cast<size_t>(n));
    free(bytes);
  }
  return n;
}

/// What a copy between files wrote into `fd` at `offset`, read back from the file.
static void recordCopied(int fd, long long offset, ssize_t n) {
  if (n <= 0 || !fdWatched(fd)) return;
  char* bytes = static_cast<char*>(malloc(static_cast<size_t>(n)));
  if (bytes && pread(fd, bytes, static_cast<size_t>(n), offset) == n) {
    recordWrite(fd, offset, bytes, static_cast<size_t>(n));
  }
  free(bytes);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length,
                        unsigned int flags) {
  NEXT(copy_file_range);
  if (diskFull(out, length)) return -1;
  const long long at = outOffset ? *outOffset : lseek(out, 0, SEEK_CUR);
  const ssize_t n = real(in, inOffset, out, outOffset, length, flags);
  recordCopied(out, at, n);
  return n;
}

ssize_t sendfile(int out, int in, off_t* inOffset, size_t count) {
  NEXT(sendfile);
  if (diskFull(out, count)) return -1;
  const long long at = lseek(out, 0, SEEK_CUR);
  const ssize_t n = real(out, in, inOffset, count);
  recordCopied(out, at, n);
  return n;
}

ssize_t sendfile64(int out, int in, off64_t* inOffset, size_t count) {
  NEXT(sendfile64);
  if (diskFull(out, count)) return -1;
  const long long at = lseek(out, 0, SEEK_CUR);
  const ssize_t n = real(out, in, inOffset, count);
  recordCopied(out, at, n);
  return n;
}

int ftruncate(int fd, off_t length) {
  NEXT(ftruncate);
  if (readOnly && fdWatched(fd)) return fail(EROFS);
  const int result = real(fd, length);
  if (result == 0 && fdWatched(fd)) recordFd('T', fd, length, true);
  return result;
}

int ftruncate64(int fd, off64_t length) {
  NEXT(ftruncate64);
  if (readOnly && fdWatched(fd)) return fail(EROFS);
  const int result = real(fd, length);
  if (result == 0 && fdWatched(fd)) recordFd('T', fd, length, true);
  return result;
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  NEXT(fallocate);
  if (diskFull(fd, static_cast<size_t>(length))) return -1;
  return real(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
  NEXT(posix_fallocate);
  if (fullAfter >= 0 && fdWatched(fd) && writtenUnderRoot + length > fullAfter) return ENOSPC;
  return real(fd, offset, length);
}

int fsync(int fd) {
  NEXT(fsync);
  const int result = real(fd);
  if (result == 0 && fdWatched(fd)) recordFd('S', fd, 0, false);
  return result;
}

int fdatasync(int fd) {
  NEXT(fdatasync);
  const int result = real(fd);
  if (result == 0 && fdWatched(fd)) recordFd('S', fd, 0, false);
  return result;
}

static int renamed(int result, const char* fromPath, const char* toPath) {
  if (result == 0) recordTwo('R', fromPath[0] ? fromPath : "-", toPath[0] ? toPath : "-");
  return result;
}

int rename(const char* from, const char* to) {
  NEXT(rename);
  char a[PATH_MAX], b[PATH_MAX];
  const bool seen = eitherWatched(AT_FDCWD, from, a, AT_FDCWD, to, b);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(from, to);
  return seen ? renamed(result, a, b) : result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  NEXT(renameat);
  char a[PATH_MAX], b[PATH_MAX];
  const bool seen = eitherWatched(fromDir, from, a, toDir, to, b);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(fromDir, from, toDir, to);
  return seen ? renamed(result, a, b) : result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  NEXT(renameat2);
  char a[PATH_MAX], b[PATH_MAX];
  const bool seen = eitherWatched(fromDir, from, a, toDir, to, b);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(fromDir, from, toDir, to, flags);
  return seen ? renamed(result, a, b) : result;
}

int unlink(const char* path) {
  NEXT(unlink);
  char a[PATH_MAX];
  const bool seen = watched(AT_FDCWD, path, a);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(path);
  if (seen && result == 0) recordPath('U', a);
  return result;
}

int rmdir(const char* path) {
  NEXT(rmdir);
  char a[PATH_MAX];
  const bool seen = watched(AT_FDCWD, path, a);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(path);
  if (seen && result == 0) recordPath('D', a);
  return result;
}

int unlinkat(int dirFd, const char* path, int flags) {
  NEXT(unlinkat);
  char a[PATH_MAX];
  const bool seen = watched(dirFd, path, a);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(dirFd, path, flags);
  if (seen && result == 0) recordPath(flags & AT_REMOVEDIR ? 'D' : 'U', a);
  return result;
}

int mkdir(const char* path, mode_t mode) {
  NEXT(mkdir);
  char a[PATH_MAX];
  const bool seen = watched(AT_FDCWD, path, a);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(path, mode);
  if (seen && result == 0) recordPath('M', a);
  return result;
}

int mkdirat(int dirFd, const char* path, mode_t mode) {
  NEXT(mkdirat);
  char a[PATH_MAX];
  const bool seen = watched(dirFd, path, a);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(dirFd, path, mode);
  if (seen && result == 0) recordPath('M', a);
  return result;
}

int link(const char* from, const char* to) {
  NEXT(link);
  setUp();
  char a[PATH_MAX], b[PATH_MAX];
  const bool seen = eitherWatched(AT_FDCWD, from, a, AT_FDCWD, to, b);
  if (noLinks) return fail(EPERM);  // what vfat and exfat answer
  if (seen && readOnly) return fail(EROFS);
  const int result = real(from, to);
  if (seen && result == 0) recordTwo('L', a[0] ? a : "-", b[0] ? b : "-");
  return result;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  NEXT(linkat);
  setUp();
  char a[PATH_MAX], b[PATH_MAX];
  const bool seen = eitherWatched(fromDir, from, a, toDir, to, b);
  if (noLinks) return fail(EPERM);
  if (seen && readOnly) return fail(EROFS);
  const int result = real(fromDir, from, toDir, to, flags);
  if (seen && result == 0) recordTwo('L', a[0] ? a : "-", b[0] ? b : "-");
  return result;
}

}  // extern "C"
