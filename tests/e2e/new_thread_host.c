/* A host written in C, as many hosts are: the C++ library arrives with the
 * plug-in, loaded at run time, so each thread's share of its thread-local
 * data is allocated the first time the thread touches it, and where that
 * allocation fails the loader ends the process. The host makes an instance
 * and runs frames on its main thread, then, on a thread that has never called
 * the plug-in, every allocation fails while the thread runs its first frames
 * and the other calls a host makes from any thread. Each call must answer,
 * and no module's thread-local data may have been touched by the thread.
 *
 * Usage: new_thread_host PLUGIN.so... ; each plug-in in a child process of
 * its own. Exit status 0 when every plug-in passed. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* The interface as 64-bit Linux hosts speak it. */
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

enum { kProcessFrame = 3, kGetParameterDisplay = 7, kSetParameter = 8, kGetParameter = 9, kInstantiate = 11,
       kDeInstantiate = 12, kGetInputStatus = 16 };
enum { kWidth = 320, kHeight = 240, kBytes = kWidth * kHeight * 4 };
static const uint32_t kFailure = 0xFFFFFFFFu;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
/* The sanitizer owns the allocator: only the thread-local data is checked. */
static void failAllocations(int on) { (void)on; }
#else
/* Allocations of one thread fail while it is marked. */
static _Atomic int gFailing;
static pthread_t gFailingThread;

static void failAllocations(int on) {
  gFailingThread = pthread_self();
  atomic_store(&gFailing, on);
}

static int refused(void) { return atomic_load(&gFailing) && pthread_equal(pthread_self(), gFailingThread); }

void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) { return refused() ? NULL : __libc_malloc(n); }
void* calloc(size_t n, size_t size) { return refused() ? NULL : __libc_calloc(n, size); }
void* realloc(void* p, size_t n) { return refused() ? NULL : __libc_realloc(p, n); }
void* aligned_alloc(size_t alignment, size_t n) { return refused() ? NULL : __libc_memalign(alignment, n); }
void* memalign(size_t alignment, size_t n) { return refused() ? NULL : __libc_memalign(alignment, n); }
int posix_memalign(void** p, size_t alignment, size_t n) {
  if (refused()) return ENOMEM;
  *p = __libc_memalign(alignment, n);
  return *p == NULL ? ENOMEM : 0;
}
#endif

/* The modules whose thread-local data the calling thread has been given. */
enum { kMaxModules = 64 };
typedef struct {
  int count;
  char names[kMaxModules][256];
} Modules;

static int noteAllocated(struct dl_phdr_info* info, size_t size, void* modules) {
  Modules* m = modules;
  (void)size;
  if (info->dlpi_tls_modid != 0 && info->dlpi_tls_data != NULL && m->count < kMaxModules) {
    snprintf(m->names[m->count++], sizeof m->names[0], "%s", info->dlpi_name);
  }
  return 0;
}

static void allocatedHere(Modules* m) {
  m->count = 0;
  dl_iterate_phdr(noteAllocated, m);
}

static int listed(const Modules* m, const char* name) {
  for (int i = 0; i < m->count; ++i) {
    if (strcmp(m->names[i], name) == 0) return 1;
  }
  return 0;
}

typedef struct {
  PlugMain plugMain;
  void* instance;
  void* unfed;  /* an instance that has had no frame */
  uint8_t* frame;
  int wrong;
} Run;

static Word number(uint32_t n) {
  Word w = {0};
  w.u32 = n;
  return w;
}

static Word pointer(void* p) {
  Word w = {0};
  w.ptr = p;
  return w;
}

static void* newThread(void* argument) {
  Run* run = argument;
  Modules before, after;
  allocatedHere(&before);
  failAllocations(1);
  uint32_t frames[2];
  for (int i = 0; i < 2; ++i) frames[i] = run->plugMain(kProcessFrame, pointer(run->frame), run->instance).u32;
  const Word display = run->plugMain(kGetParameterDisplay, number(0), run->instance);
  SetParameter set = {0, {0}};
  set.value.f32 = 0.25f;
  const uint32_t setAnswer = run->plugMain(kSetParameter, pointer(&set), run->instance).u32;
  const float value = run->plugMain(kGetParameter, number(0), run->instance).f32;
  /* No frame yet: a failure with its message. */
  const uint32_t again = run->plugMain(kGetInputStatus, number(0), run->unfed).u32;
  VideoInfo video = {kWidth, kHeight, 2, 1};
  const Word created = run->plugMain(kInstantiate, pointer(&video), NULL);
  failAllocations(0);
  allocatedHere(&after);

  for (int i = 0; i < 2; ++i) {
    if (frames[i] != 0) {
      fprintf(stderr, "  frame %d on the new thread answered %#x\n", i + 1, frames[i]);
      run->wrong = 1;
    }
  }
  if (display.u32 == kFailure || display.ptr == NULL || memchr(display.ptr, 0, 16) == NULL) {
    fprintf(stderr, "  no terminated display text\n");
    run->wrong = 1;
  }
  if (setAnswer != 0 || value != 0.25f) {
    fprintf(stderr, "  code 8 answered %#x, code 9 %g\n", setAnswer, (double)value);
    run->wrong = 1;
  }
  if (again != kFailure) {
    fprintf(stderr, "  code 16 before any frame answered %#x\n", again);
    run->wrong = 1;
  }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (created.u32 != kFailure) {
    fprintf(stderr, "  instantiate without memory answered an instance\n");
    run->wrong = 1;
  }
#endif
  if (created.u32 != kFailure && created.ptr != NULL) run->plugMain(kDeInstantiate, number(0), created.ptr);
  for (int i = 0; i < after.count; ++i) {
    if (!listed(&before, after.names[i])) {
      fprintf(stderr, "  the thread was given thread-local data of %s\n", after.names[i]);
      run->wrong = 1;
    }
  }
  return NULL;
}

/* In a child process: answers 0 when the plug-in passed. */
static int check(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "  %s\n", dlerror());
    return 1;
  }
  Run run = {0};
  *(void**)&run.plugMain = dlsym(library, "plugMain");
  if (run.plugMain == NULL) return 1;
  VideoInfo video = {kWidth, kHeight, 2, 1};
  const Word created = run.plugMain(kInstantiate, pointer(&video), NULL);
  const Word unfed = run.plugMain(kInstantiate, pointer(&video), NULL);
  if (created.u32 == kFailure || unfed.u32 == kFailure) {
    fprintf(stderr, "  instantiate failed\n");
    return 1;
  }
  run.instance = created.ptr;
  run.unfed = unfed.ptr;
  run.frame = calloc(kBytes, 1);
  if (run.frame == NULL) return 1;
  for (int i = 0; i < kBytes; ++i) run.frame[i] = (uint8_t)(i * 7 + i / 1280);
  /* The library's tables, buffers and team, on the host's main thread. */
  for (int i = 0; i < 3; ++i) {
    if (run.plugMain(kProcessFrame, pointer(run.frame), run.instance).u32 != 0) {
      fprintf(stderr, "  a frame on the main thread failed\n");
      return 1;
    }
  }
  pthread_t thread;
  if (pthread_create(&thread, NULL, newThread, &run) != 0 || pthread_join(thread, NULL) != 0) return 1;
  run.plugMain(kDeInstantiate, number(0), run.instance);
  run.plugMain(kDeInstantiate, number(0), run.unfed);
  return run.wrong;
}

int main(int argc, char** argv) {
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) _exit(check(argv[i]));
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 2;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      printf("%s: every call on a new thread without memory answered\n", argv[i]);
    } else {
      fprintf(stderr, "%s: %s %d\n", argv[i], WIFEXITED(status) ? "exit status" : "ended by signal",
              WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
      failed = 1;
    }
  }
  return failed;
}
