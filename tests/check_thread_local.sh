#!/bin/sh
# Fails when the shared object has thread-local data of its own or imports an
# entry point of the C or C++ runtime that touches thread-local data. A host
# thread gets its share of a library's thread-local data the first time it
# touches it; where that memory cannot be had the loader ends the process.
so="$1"
if readelf -lW "$so" | grep -q -w TLS; then
  echo "$so has thread-local data (a TLS segment)"; exit 1
fi
touching='^(__tls_get_addr|__cxa_get_globals|__cxa_get_globals_fast|__cxa_allocate_exception|__cxa_throw'
touching="$touching|__cxa_thread_atexit|__cxa_thread_atexit_impl"
# std::call_once
touching="$touching|__once_proxy|_ZSt15__once_callable|_ZSt11__once_call"
# operator new and new[] (nothrow), plain and aligned, which catch bad_alloc
touching="$touching|_ZnwmRKSt9nothrow_t|_ZnamRKSt9nothrow_t|_ZnwmSt11align_val_tRKSt9nothrow_t"
touching="$touching|_ZnamSt11align_val_tRKSt9nothrow_t)$"
imports=$(nm -D --undefined-only "$so") || exit 1
found=$(echo "$imports" | awk '{print $NF}' | sed 's/@.*//' | grep -E "$touching")
if [ -n "$found" ]; then
  echo "$so imports what touches thread-local data:"; echo "$found"; exit 1
fi
