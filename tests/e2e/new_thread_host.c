/* A host written in C, as many hosts are: the C++ library arrives with the
 * plug-in, loaded at run time, so each thread's share of its thread-local
 * data is allocated the first time the thread touches it, and where that
 * allocation fails the loader ends the process.
 *
 * First, on a thread that lacks only that memory (the allocations the loader
 * makes for the thread's own thread-local data are refused, every other
 * succeeds), the library's first calls ever: instances, the first frames of
 * an instance (its buffers, the library's tables and team), the parameter
 * codes and code 16. Then the host makes an instance and runs frames on its
 * main thread, and, on a thread that has never called the plug-in, every
 * allocation fails while the thread runs its first frames and the other calls
 * a host makes from any thread. Each call must answer, and no module's
 * thread-local data may have been touched by either thread.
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
#include <unistd.h>

#include "tests/e2e/c_host.h"

/* What a marked thread is refused. */
enum Refusal { kRefuseNothing, kRefuseAll, kRefuseThreadLocal };

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
/* The sanitizer owns the allocator and the creation of threads: only the
 * thread-local data is checked. */
static void refuse(enum Refusal refusal) { (void)refusal; }
static int findLoader(void) { return 1; }
#else
static _Atomic int gRefusal;
static pthread_t gRefusedThread;
/* The dynamic loader's code, and whether the marked thread is inside
 * pthread_create: the loader then allocates for the new thread, not for it. */
static uintptr_t gLoaderStart, gLoaderEnd;
static _Atomic int gCreating;

static void refuse(enum Refusal refusal) {
  gRefusedThread = pthread_self();
  atomic_store(&gRefusal, refusal);
}

static int refused(const void* caller) {
  const int refusal = atomic_load(&gRefusal);
  if (refusal == kRefuseNothing || !pthread_equal(pthread_self(), gRefusedThread)) return 0;
  if (refusal == kRefuseAll) return 1;
  const uintptr_t at = (uintptr_t)caller;
  return at >= gLoaderStart && at < gLoaderEnd && !atomic_load(&gCreating);
}

void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

#define CALLER __builtin_return_address(0)
void* malloc(size_t n) { return refused(CALLER) ? NULL : __libc_malloc(n); }
void* calloc(size_t n, size_t size) { return refused(CALLER) ? NULL : __libc_calloc(n, size); }
void* realloc(void* p, size_t n) { return refused(CALLER) ? NULL : __libc_realloc(p, n); }
void* aligned_alloc(size_t alignment, size_t n) { return refused(CALLER) ? NULL : __libc_memalign(alignment, n); }
void* memalign(size_t alignment, size_t n) { return refused(CALLER) ? NULL : __libc_memalign(alignment, n); }
int posix_memalign(void** p, size_t alignment, size_t n) {
  if (refused(CALLER)) return ENOMEM;
  *p = __libc_memalign(alignment, n);
  return *p == NULL ? ENOMEM : 0;
}

typedef int (*CreateThread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
static CreateThread gCreateThread;

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  const int marked = pthread_equal(pthread_self(), gRefusedThread);
  if (marked) atomic_store(&gCreating, 1);
  const int result = gCreateThread(thread, attributes, start, argument);
  if (marked) atomic_store(&gCreating, 0);
  return result;
}

/* The span of the loader's segments: the module that holds __tls_get_addr. */
static int noteLoader(struct dl_phdr_info* info, size_t size, void* address) {
  (void)size;
  const uintptr_t at = (uintptr_t)address;
  uintptr_t start = UINTPTR_MAX, end = 0;
  int holds = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD) continue;
    const uintptr_t first = info->dlpi_addr + segment->p_vaddr, last = first + segment->p_memsz;
    if (first < start) start = first;
    if (last > end) end = last;
    if (at >= first && at < last) holds = 1;
  }
  if (!holds) return 0;
  gLoaderStart = start;
  gLoaderEnd = end;
  return 1;
}

static int findLoader(void) {
  *(void**)&gCreateThread = dlsym(RTLD_NEXT, "pthread_create");
  void* tlsGetAddr = dlsym(RTLD_DEFAULT, "__tls_get_addr");
  return gCreateThread != NULL && tlsGetAddr != NULL && dl_iterate_phdr(noteLoader, tlsGetAddr) == 1;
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
  uint8_t* output;
  int wrong;
} Run;

static void noteNewThreadLocalData(const Modules* before, const Modules* after, Run* run) {
  for (int i = 0; i < after->count; ++i) {
    if (!listed(before, after->names[i])) {
      fprintf(stderr, "  the thread was given thread-local data of %s\n", after->names[i]);
      run->wrong = 1;
    }
  }
}

static void expect(int holds, const char* what, Run* run) {
  if (!holds) {
    fprintf(stderr, "  %s\n", what);
    run->wrong = 1;
  }
}

/* What the calls a host makes from any thread answered: code 7 on an
 * instance, its text ended within 16 bytes; 0.25 set (code 8) and read back
 * (code 9); code 16 on an instance that has had no frame, a failure with its
 * message. Taken at once, judged once the thread's refusal has ended. */
typedef struct {
  int terminated, setAndRead, unfedFailed;
} AnyThreadAnswers;

static AnyThreadAnswers askFromAnyThread(PlugMain plugMain, void* instance, void* unfed) {
  AnyThreadAnswers answers;
  const Word text = plugMain(kGetParameterDisplay, number(0), instance);
  answers.terminated = text.u32 != kFailure && text.ptr != NULL && memchr(text.ptr, 0, 16) != NULL;
  SetParameter set = {0, {0}};
  set.value.f32 = 0.25f;
  const uint32_t setAnswer = plugMain(kSetParameter, pointer(&set), instance).u32;
  const float value = plugMain(kGetParameter, number(0), instance).f32;
  answers.setAndRead = setAnswer == 0 && value == 0.25f;
  answers.unfedFailed = plugMain(kGetInputStatus, number(0), unfed).u32 == kFailure;
  return answers;
}

static void judgeAnswers(const AnyThreadAnswers* answers, Run* run) {
  expect(answers->terminated, "no terminated display text", run);
  expect(answers->setAndRead, "code 8 or 9 answered wrong", run);
  expect(answers->unfedFailed, "code 16 before any frame did not fail", run);
}

/* The library's first calls, on a thread whose own thread-local data cannot
 * be allocated. */
static void* firstThread(void* argument) {
  Run* run = argument;
  Modules before, after;
  allocatedHere(&before);
  refuse(kRefuseThreadLocal);
  void *created, *unfed;
  const int made = instantiatePair(run->plugMain, &created, &unfed);
  uint32_t frames[3] = {kFailure, kFailure, kFailure}, ended = kFailure, endedUnfed = kFailure;
  AnyThreadAnswers answers = {0, 0, 0};
  if (made) {
    frames[0] = run->plugMain(kProcessFrame, pointer(run->frame), created).u32;
    void* inputs[1] = {run->frame};
    FrameCopy copy = {1, inputs, run->output};
    frames[1] = run->plugMain(kProcessFrameCopy, pointer(&copy), created).u32;
    frames[2] = run->plugMain(kProcessFrame, pointer(run->frame), created).u32;
    answers = askFromAnyThread(run->plugMain, created, unfed);
    /* Its answer differs between the deliverables. */
    run->plugMain(kGetInputStatus, number(0), created);
    ended = run->plugMain(kDeInstantiate, number(0), created).u32;
    endedUnfed = run->plugMain(kDeInstantiate, number(0), unfed).u32;
  }
  refuse(kRefuseNothing);
  allocatedHere(&after);

  expect(made, "instantiate failed", run);
  for (int i = 0; i < 3; ++i) expect(frames[i] == 0, "a first frame failed", run);
  judgeAnswers(&answers, run);
  expect(ended == 0 && endedUnfed == 0, "deInstantiate failed", run);
  noteNewThreadLocalData(&before, &after, run);
  return NULL;
}

static void* newThread(void* argument) {
  Run* run = argument;
  Modules before, after;
  allocatedHere(&before);
  refuse(kRefuseAll);
  uint32_t frames[2];
  for (int i = 0; i < 2; ++i) frames[i] = run->plugMain(kProcessFrame, pointer(run->frame), run->instance).u32;
  const AnyThreadAnswers answers = askFromAnyThread(run->plugMain, run->instance, run->unfed);
  const Word created = instantiate(run->plugMain);
  refuse(kRefuseNothing);
  allocatedHere(&after);

  for (int i = 0; i < 2; ++i) expect(frames[i] == 0, "a frame on the new thread failed", run);
  judgeAnswers(&answers, run);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  expect(created.u32 == kFailure, "instantiate without memory answered an instance", run);
#endif
  if (created.u32 != kFailure && created.ptr != NULL) run->plugMain(kDeInstantiate, number(0), created.ptr);
  noteNewThreadLocalData(&before, &after, run);
  return NULL;
}

/* In a child process: answers 0 when the plug-in passed. */
static int check(const char* path) {
  Run run = {0};
  run.plugMain = loadPlugMain(path);
  if (run.plugMain == NULL) return 1;
  run.frame = patternedFrame();
  run.output = calloc(kBytes, 1);
  if (run.frame == NULL || run.output == NULL) return 1;
  pthread_t first;
  if (pthread_create(&first, NULL, firstThread, &run) != 0 || pthread_join(first, NULL) != 0) return 1;

  if (!instantiatePair(run.plugMain, &run.instance, &run.unfed)) {
    fprintf(stderr, "  instantiate failed\n");
    return 1;
  }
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
  if (!findLoader()) {
    fprintf(stderr, "the dynamic loader's code was not found\n");
    return 2;
  }
  return checkEach(argc - 1, argv + 1, check, "every call on a thread without thread-local memory and on one without memory answered");
}
