/*
 * Opens libcurl and libpsl at run time and hands out tables of their functions. Each accessor
 * fills its table in a function-local static, so the first call does the work, concurrent callers
 * wait for it, and a failure is kept for the rest of the run, not retried. A caller must check
 * loaded or list before using a pointer. The library handles are never closed, which keeps the
 * pointers valid.
 */
#include "base/openedlibraries.h"

#include <cstring>
#include <dlfcn.h>

namespace {

template <typename Function> bool resolve(void *handle, const char *name, Function *function)
{
    void *const symbol = dlsym(handle, name);
    static_assert(sizeof symbol == sizeof *function, "function and object pointers differ");
    // Copies the bits, since standard C++ does not promise a cast from an object pointer to a
    // function pointer; a missing symbol leaves *function null.
    std::memcpy(function, &symbol, sizeof symbol);
    return symbol != nullptr;
}

} // namespace

namespace OpenedLibraries {

const CurlLibrary &curl()
{
    static const CurlLibrary loaded = [] {
        CurlLibrary library;
        void *const handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            library.problem = dlerror();
            return library;
        }
        // Stops at the first missing name: without curl_url, url and the pointers after it stay
        // null while the earlier ones are set, so only loaded vouches for the whole table.
        library.loaded =
            resolve(handle, "curl_global_init", &library.global_init) &&
            resolve(handle, "curl_easy_cleanup", &library.easy_cleanup) &&
            resolve(handle, "curl_easy_getinfo", &library.easy_getinfo) &&
            resolve(handle, "curl_easy_init", &library.easy_init) &&
            resolve(handle, "curl_easy_setopt", &library.easy_setopt) &&
            resolve(handle, "curl_easy_strerror", &library.easy_strerror) &&
            resolve(handle, "curl_multi_add_handle", &library.multi_add_handle) &&
            resolve(handle, "curl_multi_info_read", &library.multi_info_read) &&
            resolve(handle, "curl_multi_init", &library.multi_init) &&
            resolve(handle, "curl_multi_perform", &library.multi_perform) &&
            resolve(handle, "curl_multi_poll", &library.multi_poll) &&
            resolve(handle, "curl_multi_remove_handle", &library.multi_remove_handle) &&
            resolve(handle, "curl_multi_setopt", &library.multi_setopt) &&
            resolve(handle, "curl_share_init", &library.share_init) &&
            resolve(handle, "curl_share_setopt", &library.share_setopt) &&
            resolve(handle, "curl_url", &library.url) &&
            resolve(handle, "curl_url_cleanup", &library.url_cleanup) &&
            resolve(handle, "curl_url_get", &library.url_get) &&
            resolve(handle, "curl_url_set", &library.url_set) &&
            resolve(handle, "curl_free", &library.free);
        if (!library.loaded) {
            library.problem = QByteArrayLiteral("libcurl.so.4 lacks a function");
            return library;
        }
        // Runs within the static's initialiser, so once, and before any caller can get the table.
        library.global_init(CURL_GLOBAL_DEFAULT);
        return library;
    }();
    return loaded;
}

const PslLibrary &psl()
{
    static const PslLibrary loaded = [] {
        PslLibrary library;
        void *const handle = dlopen("libpsl.so.5", RTLD_NOW | RTLD_LOCAL);
        decltype(&::psl_latest) latest = nullptr;
        // Both functions are resolved before the list is made, so a non-null list implies a usable
        // is_public_suffix2.
        if (!handle || !resolve(handle, "psl_latest", &latest) ||
            !resolve(handle, "psl_is_public_suffix2", &library.is_public_suffix2))
            return library;
        // The newer of the list built into libpsl and Debian's publicsuffix
        // package; kept for the program's life.
        library.list = latest(nullptr);
        return library;
    }();
    return loaded;
}

} // namespace OpenedLibraries
