#ifndef CORVANE_BENCH_FLOOR_H
#define CORVANE_BENCH_FLOOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* The least work a rename-by-tag run can do: list the folder, read each MP3 file's first 522
   and last 128 bytes, and rename it without replacing to a name made from its ID3v1 tag.
   `folder` is a path; with `recursive`, the folders below it are done first, as the engine
   does. Returns the number of files renamed, or -1 when a system call fails. */
long floor_run(const char* folder, int recursive);

#ifdef __cplusplus
}
#endif

#endif
