#pragma once

#include <QByteArray>

#include <curl/curl.h>
#include <libpsl.h>

// The shared libraries that the HTTP client opens on first use rather than
// links, and the functions of theirs that it calls.

namespace OpenedLibraries {

// libcurl and the TLS libraries under it, some twenty shared objects, are
// loaded with the first request, not at start: the sign-in page needs none of
// them, and loading them took about 20 ms and 4 MB before the window showed.
struct CurlLibrary
{
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_free) free = nullptr;
    bool loaded = false;
    QByteArray problem; // why it could not be loaded
};

// libcurl, loaded and initialised once, on the first call; safe from any thread.
const CurlLibrary &curl();

// libpsl, which libcurl itself depends on, opened with the first cookie
// decision like libcurl.
struct PslLibrary
{
    decltype(&::psl_is_public_suffix2) is_public_suffix2 = nullptr;
    const psl_ctx_t *list = nullptr;
};

// libpsl with its list, loaded once; list is null when it could not be.
const PslLibrary &psl();

} // namespace OpenedLibraries
