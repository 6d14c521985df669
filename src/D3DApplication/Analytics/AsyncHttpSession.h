// Fire-and-forget HTTP POSTs to one web server over WinINet in asynchronous
// mode. The session and connection are opened by the first post and kept;
// each post opens a request with an empty body that WinINet finishes in the
// background, and the status callback releases it on completion. Answers are
// never read. The owner may wait, with a bound, for the requests still out
// (the analytics "end" hit is posted right before the process exits).
#pragma once

#include <string>

#include <windows.h>
#include <wininet.h>

struct AsyncHttpRequestTracker;

struct AsyncHttpSession
{
    AsyncHttpSession();
    ~AsyncHttpSession();
    AsyncHttpSession(const AsyncHttpSession&) = delete;
    AsyncHttpSession& operator=(const AsyncHttpSession&) = delete;

    HINTERNET hSession;
    HINTERNET hConnection;
    // The request of the latest post; the callback may already have closed it.
    HINTERNET hLastRequest;
    DWORD dwLastError;
    // HTTPS on port 443 when set, HTTP on port 80 when clear.
    bool bSecure;
    // Server name; empty means "localhost".
    std::string strHost;
    // Extra request headers, lines ended by "\n".
    std::string strHeaders;
    // Only matters before the first post, which opens the session.
    std::string strAgent;
    // 0: the port follows bSecure. Tests talk to a server on a free port.
    INTERNET_PORT nPort;
    // Counts the requests still out; shared with their contexts, so that it
    // outlives the session when a request is still pending at its end.
    AsyncHttpRequestTracker* pTracker;
};

// One per post, the request's context value; freed by the status callback on
// completion, or by AsyncHttpPost when the request fails at once.
struct AsyncHttpRequestContext
{
    HINTERNET hRequest;
    char* pszBody;
    AsyncHttpRequestTracker* pTracker;
};

// True only when the request completed at once; false when it was queued
// (the normal case) or failed (dwLastError tells).
bool AsyncHttpPost(AsyncHttpSession* pSession, const char* pszPath);

// Waits at most dwTimeoutMs for every request of the session to complete.
// True when none is left.
bool AsyncHttpWaitForRequests(AsyncHttpSession* pSession, DWORD dwTimeoutMs);

// Requests of the session not completed yet.
long AsyncHttpPendingRequests(const AsyncHttpSession* pSession);

void CALLBACK AsyncHttpStatusCallback(HINTERNET hInternet, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                      LPVOID lpvStatusInformation, DWORD dwStatusInformationLength);
