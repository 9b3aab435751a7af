/* What the small hosts written in C share: the interface as 64-bit Linux
 * hosts speak it, and a run of each plug-in in a child process of its own. */
#ifndef QOV_TESTS_E2E_C_HOST_H
#define QOV_TESTS_E2E_C_HOST_H

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

typedef union {
  uintptr_t bits;
  uint32_t u32;
  float f32;
  void* ptr;
} Word;
typedef Word (*PlugMain)(uint32_t code, Word input, void* instance);
typedef struct {
  uint32_t width, height, bitDepth, orientation;
} VideoInfo;
typedef struct {
  uint32_t index;
  Word value;
} SetParameter;
typedef struct {
  uint32_t numInputFrames;
  void** inputFrames;
  void* outputFrame;
} FrameCopy;

enum { kProcessFrame = 3, kGetParameterDisplay = 7, kSetParameter = 8, kGetParameter = 9, kInstantiate = 11,
       kDeInstantiate = 12, kProcessFrameCopy = 14, kGetInputStatus = 16 };
enum { kWidth = 320, kHeight = 240, kBytes = kWidth * kHeight * 4 };
static const uint32_t kFailure = 0xFFFFFFFFu;

static inline Word number(uint32_t n) {
  Word w = {0};
  w.u32 = n;
  return w;
}

static inline Word pointer(void* p) {
  Word w = {0};
  w.ptr = p;
  return w;
}

/* The plug-in's entry point, or null with a line that says why. */
static inline PlugMain loadPlugMain(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "  %s\n", dlerror());
    return NULL;
  }
  PlugMain entry = NULL;
  *(void**)&entry = dlsym(library, "plugMain");
  if (entry == NULL) fprintf(stderr, "  no plugMain in %s\n", path);
  return entry;
}

/* check(path) for each path, each in a child process whose exit status it
 * is; a line for each. Answers 0 when every one answered 0, 2 when a child
 * could not be had. */
static inline int checkEach(int count, char** paths, int (*check)(const char*), const char* passed) {
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) _exit(check(paths[i]));
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 2;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      printf("%s: %s\n", paths[i], passed);
    } else {
      fprintf(stderr, "%s: %s %d\n", paths[i], WIFEXITED(status) ? "exit status" : "ended by signal",
              WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
      failed = 1;
    }
  }
  return failed;
}

#endif
