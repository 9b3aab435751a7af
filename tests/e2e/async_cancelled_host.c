/* A host whose threads take cancels asynchronously and are cancelled while
 * they call the plug-in in a loop: frames, instances made and destroyed, and
 * the cheap codes 7, 8 and 9, whose calls are so short that a cancel lands on
 * the entry's own instructions as often as inside the call. Inside a call the
 * cancel waits; it takes effect as the call returns, or at once between
 * calls, and either way the thread ends with PTHREAD_CANCELED and its cleanup
 * handlers run, and the process goes on (a cancel acted on inside the
 * library, or on an instruction of the entry that an exception table does not
 * cover, ends the process). Afterwards the library still works, and its
 * frames get as many helper threads as before the cancels: no cancelled call
 * is still counted as inside the library.
 *
 * Usage: async_cancelled_host PLUGIN.so... ; each plug-in in a child process
 * of its own, all at once. Exit status 0 when every plug-in passed. */

#define _GNU_SOURCE
#include <dirent.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "tests/e2e/c_host.h"

typedef enum { kFrames, kInstances, kDisplayTexts, kSetParameters, kGetParameters } Work;

static const struct {
  Work work;
  const char* name;
  int cancels;
} kRounds[] = {
    {kFrames, "frames", 100},
    {kInstances, "instantiate and deInstantiate", 100},
    {kDisplayTexts, "code 7", 200},
    {kSetParameters, "code 8", 200},
    {kGetParameters, "code 9", 100},
};

typedef struct {
  PlugMain plugMain;
  void* instance;
  uint8_t* frame;
  Work work;
  atomic_uint calls;
  atomic_int cleanedUp;
} Loop;

static void cleanUp(void* argument) { atomic_store(&((Loop*)argument)->cleanedUp, 1); }

/* Calls until cancelled; nothing of its own between the calls is unsafe to
 * cancel at. */
static void* loopThread(void* argument) {
  Loop* loop = argument;
  int previous;
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &previous);
  pthread_cleanup_push(cleanUp, loop);
  SetParameter set = {0, {0}};
  VideoInfo video = {kWidth, kHeight, 2, 1};
  for (uint32_t i = 0;; ++i) {
    switch (loop->work) {
      case kFrames:
        loop->plugMain(kProcessFrame, pointer(loop->frame), loop->instance);
        break;
      case kInstances: {
        /* An instance that a cancel between the calls leaves behind is the host's. */
        const Word created = loop->plugMain(kInstantiate, pointer(&video), NULL);
        if (created.u32 != kFailure) loop->plugMain(kDeInstantiate, number(0), created.ptr);
        break;
      }
      case kDisplayTexts:
        loop->plugMain(kGetParameterDisplay, number(i % 4), loop->instance);
        break;
      case kSetParameters:
        set.index = i % 4;
        set.value.f32 = (float)(i % 100) / 100.0f;
        loop->plugMain(kSetParameter, pointer(&set), loop->instance);
        break;
      case kGetParameters:
        loop->plugMain(kGetParameter, number(i % 4), loop->instance);
        break;
    }
    atomic_fetch_add_explicit(&loop->calls, 1, memory_order_relaxed);
  }
  pthread_cleanup_pop(0);
  return NULL;
}

/* The library's helper threads that run now: the process's threads but
 * the calling one, the host's only thread at that time. (Not those named
 * qov-team: a helper takes its name only once it runs.) */
static int helperThreads(void) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == NULL) return -1;
  int threads = 0;
  for (struct dirent* task; (task = readdir(tasks)) != NULL;) threads += task->d_name[0] != '.';
  closedir(tasks);
  return threads - 1;
}

/* After the library's helpers have ended for want of work, the helpers that
 * one frame starts; -1 when they did not end within 20 s. */
static int helpersOfAFrameFromNone(Loop* loop) {
  for (int waited = 0; helperThreads() > 0; ++waited) {
    if (waited == 2000) return -1;
    const struct timespec pause = {0, 10000000};
    nanosleep(&pause, NULL);
  }
  loop->plugMain(kProcessFrame, pointer(loop->frame), loop->instance);
  return helperThreads();
}

static void pauseFor(long nanoseconds) {
  const struct timespec pause = {0, nanoseconds};
  nanosleep(&pause, NULL);
}

/* In a child process: answers 0 when the plug-in passed. */
static int check(const char* path) {
  Loop loop;
  memset(&loop, 0, sizeof loop);
  loop.plugMain = loadPlugMain(path);
  if (loop.plugMain == NULL) return 1;
  const Word created = instantiate(loop.plugMain);
  loop.frame = patternedFrame();
  if (created.u32 == kFailure || loop.frame == NULL) {
    fprintf(stderr, "  no instance or frame\n");
    return 1;
  }
  loop.instance = created.ptr;
  /* A child of fork starts with no helper of the library's. */
  loop.plugMain(kProcessFrame, pointer(loop.frame), loop.instance);
  const int helpersBefore = helperThreads();
  unsigned seed = 1;
  int wrong = 0;
  for (size_t r = 0; r < sizeof kRounds / sizeof kRounds[0]; ++r) {
    int ended = 0;
    for (int cancel = 0; cancel < kRounds[r].cancels; ++cancel) {
      startStep(kRounds[r].name);
      loop.work = kRounds[r].work;
      atomic_store(&loop.calls, 0);
      atomic_store(&loop.cleanedUp, 0);
      pthread_t thread;
      if (pthread_create(&thread, NULL, loopThread, &loop) != 0) return 1;
      while (atomic_load(&loop.calls) == 0) pauseFor(20000);
      /* Somewhere in a later call, or between two. */
      pauseFor((long)(rand_r(&seed) % 200000));
      void* result = NULL;
      if (pthread_cancel(thread) != 0 || pthread_join(thread, &result) != 0) return 1;
      if (result != PTHREAD_CANCELED || !atomic_load(&loop.cleanedUp)) {
        if (ended++ == 0) {
          fprintf(stderr, "  %s, cancel %d: the thread ended with %p, %s\n", kRounds[r].name, cancel, result,
                  atomic_load(&loop.cleanedUp) ? "its cleanup handler run" : "its cleanup handler not run");
        }
      }
    }
    if (ended > 0) {
      fprintf(stderr, "  %s: %d of %d cancels did not end the thread as cancelled\n", kRounds[r].name, ended,
              kRounds[r].cancels);
      wrong = 1;
    }
  }
  /* The library goes on for the host's other threads, with its whole team. */
  startStep("the frames after the cancels");
  const int helpersAfter = helpersOfAFrameFromNone(&loop);
  if (helpersAfter != helpersBefore) {
    fprintf(stderr, "  a frame started %d helpers before the cancels and %d after them\n", helpersBefore,
            helpersAfter);
    wrong = 1;
  }
  if (loop.plugMain(kProcessFrame, pointer(loop.frame), loop.instance).u32 != 0 ||
      loop.plugMain(kDeInstantiate, number(0), loop.instance).u32 != 0) {
    fprintf(stderr, "  a frame or deInstantiate after the cancels failed\n");
    wrong = 1;
  }
  free(loop.frame);
  return wrong;
}

int main(int argc, char** argv) {
#ifdef __SANITIZE_ADDRESS__
  /* The sanitizer does not follow a cancel's unwind: the marks it keeps on
   * the stack for the library's frames stay behind and trip its own next
   * check. */
  puts("skipped under AddressSanitizer");
  return 77;
#endif
  return checkAll(argc - 1, argv + 1, check, "every asynchronous cancel of a calling thread ended it cleanly");
}
