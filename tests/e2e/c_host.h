/* What the small hosts written in C share: the interface as 64-bit Linux
 * hosts speak it, and a run of each plug-in in a child process of its own. */
#ifndef QOV_TESTS_E2E_C_HOST_H
#define QOV_TESTS_E2E_C_HOST_H

#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

/* An instance for frames of kWidth x kHeight pixels of 32 bits. */
static inline Word instantiate(PlugMain plugMain) {
  VideoInfo video = {kWidth, kHeight, 2, 1};
  return plugMain(kInstantiate, pointer(&video), NULL);
}

/* Two such instances: one for frames, one left without any. Answers 1 when
 * both were made. */
static inline int instantiatePair(PlugMain plugMain, void** fed, void** unfed) {
  const Word first = instantiate(plugMain), second = instantiate(plugMain);
  *fed = first.u32 == kFailure ? NULL : first.ptr;
  *unfed = second.u32 == kFailure ? NULL : second.ptr;
  return *fed != NULL && *unfed != NULL;
}

/* A frame of kBytes whose neighbouring bytes differ, or null. */
static inline uint8_t* patternedFrame(void) {
  uint8_t* frame = calloc(kBytes, 1);
  if (frame != NULL) {
    for (int i = 0; i < kBytes; ++i) frame[i] = (uint8_t)(i * 7 + i / 1280);
  }
  return frame;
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

/* A line for a child's wait status; answers 1 when it failed. */
static inline int reportChild(const char* path, int status, const char* passed) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    printf("%s: %s\n", path, passed);
    return 0;
  }
  fprintf(stderr, "%s: %s %d\n", path, WIFEXITED(status) ? "exit status" : "ended by signal",
          WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
  return 1;
}

/* A child's check goes step by step, each under a time limit of its own: a
 * step held up by a fault of the team ends the child, saying which step,
 * rather than hang the test. */
enum { kStepSeconds = 60 };
static const char* volatile gStep = "";

static void stepOverdue(int signal) {
  (void)signal;
  static const char said[] = "  had not ended after 60 s: ";
  const char* const step = gStep;
  if (write(2, said, sizeof said - 1) < 0 || write(2, step, strlen(step)) < 0 || write(2, "\n", 1) < 0) _exit(1);
  _exit(1);
}

static inline void startStep(const char* what) {
  gStep = what;
  alarm(kStepSeconds);
}

/* The child's check, under a first step that lasts until the check names
 * another. */
static inline int checkInChild(int (*check)(const char*), const char* path) {
  struct sigaction overdue;
  memset(&overdue, 0, sizeof overdue);
  overdue.sa_handler = stepOverdue;
  sigemptyset(&overdue.sa_mask);
  sigaction(SIGALRM, &overdue, NULL);
  startStep("the check");
  return check(path);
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
    if (child == 0) _exit(checkInChild(check, paths[i]));
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 2;
    failed |= reportChild(paths[i], status, passed);
  }
  return failed;
}

/* The same with the children all at once; each child's standard error is
 * kept apart and shown after its line. */
static inline int checkAll(int count, char** paths, int (*check)(const char*), const char* passed) {
  enum { kMost = 64 };
  pid_t children[kMost];
  FILE* errors[kMost];
  if (count > kMost) return 2;
  fflush(stdout);
  fflush(stderr);
  for (int i = 0; i < count; ++i) {
    errors[i] = tmpfile();
    children[i] = errors[i] == NULL ? -1 : fork();
    if (children[i] < 0) return 2;
    if (children[i] == 0) {
      dup2(fileno(errors[i]), 2);
      _exit(checkInChild(check, paths[i]));
    }
  }
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    int status = 0;
    if (waitpid(children[i], &status, 0) != children[i]) return 2;
    failed |= reportChild(paths[i], status, passed);
    fflush(stdout);
    rewind(errors[i]);
    char line[512];
    while (fgets(line, sizeof line, errors[i]) != NULL) fputs(line, stderr);
    fclose(errors[i]);
  }
  return failed;
}

#endif
