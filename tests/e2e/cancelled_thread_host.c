/* A host whose thread has a cancel pending (deferred) when it calls the
 * plug-in: a message's write, a frame and an instantiate each hold
 * cancellation points, and a cancel acted on inside the library would unwind
 * through code that cannot be unwound and end the process. Every call must
 * return with its answer, and the cancel must take effect at the host's next
 * cancellation point after it.
 *
 * Usage: cancelled_thread_host PLUGIN.so... ; each plug-in in a child process
 * of its own. Exit status 0 when every plug-in passed. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tests/e2e/c_host.h"

typedef struct {
  PlugMain plugMain;
  void* instance;
  void* unfed; /* an instance that has had no frame */
  uint8_t* frame;
  uint32_t message, processed, deInstantiated;
  Word created;
  int returned;
} Run;

/* Between the cancel and pthread_testcancel, nothing of the host's own is a
 * cancellation point. */
static void* cancelledThread(void* argument) {
  Run* run = argument;
  pthread_cancel(pthread_self());
  /* No frame yet: a failure with its message. */
  run->message = run->plugMain(kGetInputStatus, number(0), run->unfed).u32;
  run->processed = run->plugMain(kProcessFrame, pointer(run->frame), run->instance).u32;
  run->created = instantiate(run->plugMain);
  if (run->created.u32 != kFailure) {
    run->deInstantiated = run->plugMain(kDeInstantiate, number(0), run->created.ptr).u32;
  }
  run->returned = 1;
  pthread_testcancel();
  return NULL;
}

/* In a child process: answers 0 when the plug-in passed. */
static int check(const char* path) {
  Run run;
  memset(&run, 0, sizeof run);
  run.plugMain = loadPlugMain(path);
  if (run.plugMain == NULL) return 1;
  if (!instantiatePair(run.plugMain, &run.instance, &run.unfed)) {
    fprintf(stderr, "  instantiate failed\n");
    return 1;
  }
  run.frame = patternedFrame();
  if (run.frame == NULL) return 1;

  /* The thread's messages go to a pipe, to see that one was written. */
  int messages[2];
  if (pipe(messages) != 0) return 1;
  fflush(stderr);
  const int savedStderr = dup(2);
  dup2(messages[1], 2);
  close(messages[1]);
  pthread_t thread;
  void* result = NULL;
  const int ran = pthread_create(&thread, NULL, cancelledThread, &run) == 0 && pthread_join(thread, &result) == 0;
  fflush(stderr);
  dup2(savedStderr, 2);
  close(savedStderr);
  fcntl(messages[0], F_SETFL, O_NONBLOCK);
  char written[4096];
  const ssize_t length = read(messages[0], written, sizeof written - 1);
  close(messages[0]);
  if (length > 0) fprintf(stderr, "  the thread wrote: %.*s", (int)length, written);

  int wrong = !ran;
  if (!run.returned) {
    fprintf(stderr, "  a call on the cancelled thread did not return\n");
    wrong = 1;
  }
  if (result != PTHREAD_CANCELED) {
    fprintf(stderr, "  the cancel did not take effect after the calls\n");
    wrong = 1;
  }
  if (length <= 0) {
    fprintf(stderr, "  code 16 before any frame wrote no message\n");
    wrong = 1;
  }
  if (run.message != kFailure || run.processed != 0 || run.created.u32 == kFailure || run.deInstantiated != 0) {
    fprintf(stderr, "  answers: code 16 %#x, frame %#x, instantiate %#x, deInstantiate %#x\n", run.message,
            run.processed, run.created.u32, run.deInstantiated);
    wrong = 1;
  }
  run.plugMain(kDeInstantiate, number(0), run.instance);
  run.plugMain(kDeInstantiate, number(0), run.unfed);
  free(run.frame);
  return wrong;
}

int main(int argc, char** argv) {
  return checkEach(argc - 1, argv + 1, check, "every call on a thread with a cancel pending returned");
}
