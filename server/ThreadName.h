#pragma once
// Names the calling thread (up to 15 characters), so that top, perf and gdb tell the server's
// threads apart.

#include <pthread.h>

namespace nimbrel::server {

inline void nameThisThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

}  // namespace nimbrel::server
