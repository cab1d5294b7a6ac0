/*
 * Lists a folder into memory, then renames its .mp3 files one by one to a number, artist and title
 * taken from the ID3v1 tag. floor_run resets the rename mode and starts run_folder, which descends
 * into subfolders while it lists and calls rename_one once the listing is complete. Names are
 * resolved against the open folder's descriptor, so no long paths are built. A subfolder or file
 * that can't be read gives -1, which travels up and ends the run. plain_renames is shared by the
 * whole file, so two runs must not overlap. The define has to precede the first header, or
 * renameat2 stays undeclared.
 */
#define _GNU_SOURCE
#include "bench/floor.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

struct names {
  char** items;
  size_t count, capacity;
};

/* Copies the name, since readdir may reuse its entry. The capacity goes 64, 128, 256 and so on. */
static int names_add(struct names* list, const char* name) {
  if (list->count == list->capacity) {
    size_t capacity = list->capacity ? 2 * list->capacity : 64;
    char** items = realloc(list->items, capacity * sizeof *items);
    if (!items)
      return -1;
    /* Stored after the null check, so on failure the list still holds the old array for
       names_free. */
    list->items = items;
    list->capacity = capacity;
  }
  if (!(list->items[list->count] = strdup(name)))
    return -1;
  /* Counted once the copy exists, so names_free frees valid strings alone. */
  list->count++;
  return 0;
}

static void names_free(struct names* list) {
  for (size_t i = 0; i < list->count; i++)
    free(list->items[i]);
  free(list->items);
}

static int is_mp3(const char* name) {
  size_t length = strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".mp3") == 0;
}

/* d_type answers without a system call on most entries. Unknown types and links need fstatat,
   which follows links, so a link to a folder counts as a folder. */
static int is_dir(int dir, const struct dirent* entry) {
  struct stat st;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
    return entry->d_type == DT_DIR;
  return fstatat(dir, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

/* At least two digits: 7 and 99 files give 2, 100 files give 3. */
static int digits(size_t count) {
  int width = 1;
  while (count >= 10) {
    count /= 10;
    width++;
  }
  return width < 2 ? 2 : width;
}

/* Where a file system lacks no-replace renames (FAT and exFAT through FUSE), the floor does
   a plain rename there from the first refusal on: the least a rename can cost on it. */
static int plain_renames;

static int rename_no_replace(int dir, const char* from, const char* to) {
  if (!plain_renames) {
    if (renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0)
      return 1;
    /* These three errors mean that the flag isn't supported; others, such as an existing target,
       leave this file unrenamed and the mode unchanged. */
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
      return 0;
    plain_renames = 1;
  }
  return renameat(dir, from, dir, to) == 0 ? 1 : 0;
}

/* Returns 1 when renamed, 0 when the file has no ID3v1 tag or the target exists, -1 on a
   failure. */
static int rename_one(int dir, const char* name, size_t number, int width) {
  unsigned char head[522], tail[128];
  struct stat st;
  char target[128];
  int length;
  /* O_NONBLOCK keeps the open from waiting on a named pipe; the regular-file test below then
     rejects it. */
  int fd = openat(dir, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 522 ||
      pread(fd, head, sizeof head, 0) != (ssize_t)sizeof head ||
      pread(fd, tail, sizeof tail, st.st_size - 128) != (ssize_t)sizeof tail) {
    close(fd);
    return -1;
  }
  if (close(fd) != 0)
    return -1;
  if (memcmp(tail, "TAG", 3) != 0)
    return 0;
  /* The tag's fields need not end in a zero byte, so %.30s bounds the reads: title at bytes 3 to
     32, artist at 33 to 62. Number 7 at width 2 gives "07 - Artist - Title.mp3". */
  length = snprintf(target, sizeof target, "%0*zu - %.30s - %.30s.mp3", width, number,
                    (const char*)tail + 33, (const char*)tail + 3);
  if (length < 0 || (size_t)length >= sizeof target)
    return 0;
  return rename_no_replace(dir, name, target);
}

static long run_folder(int parent, const char* path, int recursive) {
  struct names list = {0};
  long renamed = 0;
  struct dirent* entry;
  int fd = openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? NULL : fdopendir(fd);
  if (!dir) {
    /* Without a DIR the descriptor still belongs to this function; otherwise closedir closes it. */
    if (fd >= 0)
      close(fd);
    return -1;
  }
  /* Names first, renames after: a renamed file must not turn up again in the listing. */
  while (renamed >= 0 && (entry = readdir(dir))) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
      continue;
    if (is_dir(fd, entry)) {
      if (recursive) {
        long below = run_folder(fd, entry->d_name, 1);
        renamed = below < 0 ? -1 : renamed + below;
      }
    } else if (is_mp3(entry->d_name) && names_add(&list, entry->d_name) != 0) {
      renamed = -1;
    }
  }
  /* Numbers start at 1 in each folder and follow the listing's order. */
  for (size_t i = 0; renamed >= 0 && i < list.count; i++) {
    int result = rename_one(fd, list.items[i], i + 1, digits(list.count));
    renamed = result < 0 ? -1 : renamed + result;
  }
  names_free(&list);
  closedir(dir);
  return renamed;
}

long floor_run(const char* folder, int recursive) {
  /* The next run may be on a file system that does support no-replace renames. */
  plain_renames = 0;
  return run_folder(AT_FDCWD, folder, recursive);
}

#ifdef CORVANE_FLOOR_MAIN
int main(int argc, char** argv) {
  /* Doubles as an offset: "-r FOLDER" makes it 1, so argc must be 3 and the folder is argv[2]. */
  int recursive = argc == 3 && strcmp(argv[1], "-r") == 0;
  long renamed;
  if (argc != 2 + recursive) {
    fprintf(stderr, "usage: %s [-r] FOLDER\n", argv[0]);
    return 2;
  }
  renamed = floor_run(argv[1 + recursive], recursive);
  if (renamed < 0) {
    perror("floor");
    return 1;
  }
  printf("%ld files renamed\n", renamed);
  return 0;
}
#endif
