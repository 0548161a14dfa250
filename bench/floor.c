/* The benchmark's floor: only the work that a run over a board cannot do
 * without, straight on the system calls. For every directory named: read it
 * whole with getdents64, look at every entry with fstatat on the open
 * directory (by its bare name), and read its FILES.BBS to the end.
 *
 * usage: floor <directory>...   exit status 1 when a directory cannot be read */

#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static char entries[1 << 16];
static char text[1 << 16];

static int Floor(const char* path) {
  int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 1;
  for (;;) {
    long got = syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (got < 0) return 1;
    if (got == 0) break;
    for (long at = 0; at < got;) {
      struct dirent64* e = (struct dirent64*)(entries + at);
      struct stat st;
      if (e->d_name[0] != '.') fstatat(dir, e->d_name, &st, 0);
      at += e->d_reclen;
    }
  }
  int catalogue = openat(dir, "FILES.BBS", O_RDONLY | O_CLOEXEC);
  if (catalogue >= 0) {
    while (read(catalogue, text, sizeof text) > 0) {
    }
    close(catalogue);
  }
  close(dir);
  return 0;
}

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (Floor(argv[i]) != 0) {
      fprintf(stderr, "floor: %s: cannot be read\n", argv[i]);
      status = 1;
    }
  }
  return status;
}
