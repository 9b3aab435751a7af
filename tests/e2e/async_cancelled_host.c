/* A host whose render thread takes cancels asynchronously and is cancelled
 * while it renders. Inside a call the cancel waits; it takes effect as the
 * call returns, or at once between calls, and either way the thread ends
 * with its cleanup handlers run and the process goes on (a cancel acted on
 * inside the library would unwind through frames that cannot be unwound and
 * end the process).
 *
 * Usage: async_cancelled_host PLUGIN.so... ; each plug-in in a child process
 * of its own. Exit status 0 when every plug-in passed. */

#define _GNU_SOURCE
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "tests/e2e/c_host.h"

enum { kCancels = 5, kFramesBeforeCancel = 2 };

typedef struct {
  PlugMain plugMain;
  void* instance;
  uint8_t* frame;
  atomic_int frames;
  atomic_int cleanedUp;
} Render;

static void cleanUp(void* argument) { atomic_store(&((Render*)argument)->cleanedUp, 1); }

/* Frames until cancelled; nothing of its own between them is unsafe to
 * cancel at. */
static void* renderThread(void* argument) {
  Render* render = argument;
  int previous;
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &previous);
  pthread_cleanup_push(cleanUp, render);
  for (;;) {
    render->plugMain(kProcessFrame, pointer(render->frame), render->instance);
    atomic_fetch_add(&render->frames, 1);
  }
  pthread_cleanup_pop(0);
  return NULL;
}

/* In a child process: answers 0 when the plug-in passed. */
static int check(const char* path) {
  Render render = {0};
  render.plugMain = loadPlugMain(path);
  if (render.plugMain == NULL) return 1;
  const Word created = instantiate(render.plugMain);
  render.frame = patternedFrame();
  if (created.u32 == kFailure || render.frame == NULL) {
    fprintf(stderr, "  no instance or frame\n");
    return 1;
  }
  render.instance = created.ptr;
  int wrong = 0;
  for (int cancel = 0; cancel < kCancels; ++cancel) {
    atomic_store(&render.frames, 0);
    atomic_store(&render.cleanedUp, 0);
    pthread_t thread;
    if (pthread_create(&thread, NULL, renderThread, &render) != 0) return 1;
    /* Most of a render thread's time is inside frames. */
    while (atomic_load(&render.frames) < kFramesBeforeCancel) {
      const struct timespec pause = {0, 100000};
      nanosleep(&pause, NULL);
    }
    void* result = NULL;
    if (pthread_cancel(thread) != 0 || pthread_join(thread, &result) != 0) return 1;
    if (result != PTHREAD_CANCELED) {
      fprintf(stderr, "  cancel %d: the thread ended with %p, not PTHREAD_CANCELED\n", cancel, result);
      wrong = 1;
    }
    if (!atomic_load(&render.cleanedUp)) {
      fprintf(stderr, "  cancel %d: the thread's cleanup handler did not run\n", cancel);
      wrong = 1;
    }
  }
  /* The library goes on for the host's other threads. */
  if (render.plugMain(kProcessFrame, pointer(render.frame), render.instance).u32 != 0 ||
      render.plugMain(kDeInstantiate, number(0), render.instance).u32 != 0) {
    fprintf(stderr, "  a frame or deInstantiate after the cancels failed\n");
    wrong = 1;
  }
  free(render.frame);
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
  return checkEach(argc - 1, argv + 1, check, "every asynchronous cancel of a rendering thread ended it cleanly");
}
