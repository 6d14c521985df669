// WinINet in asynchronous mode: AsyncHttpPost queues a request and returns;
// AsyncHttpStatusCallback, on a WinINet worker thread, closes it when done.
// The callback touches only the request's context and the tracker it shares,
// never the session structure, so no lock is needed.
#include "D3DApplication/Analytics/AsyncHttpSession.h"

#include <cstdio>
#include <cstring>

// Requests still out, with an event that is set while none is. Reference
// counted: the session holds one reference, every pending request another.
struct AsyncHttpRequestTracker
{
    volatile LONG nRefs;
    volatile LONG nPending;
    HANDLE hIdle;
};

namespace
{
AsyncHttpRequestTracker* NewTracker()
{
    AsyncHttpRequestTracker* pTracker = new AsyncHttpRequestTracker;
    pTracker->nRefs = 1;
    pTracker->nPending = 0;
    pTracker->hIdle = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    return pTracker;
}

void ReleaseTracker(AsyncHttpRequestTracker* pTracker)
{
    if (InterlockedDecrement(&pTracker->nRefs) == 0)
    {
        if (pTracker->hIdle != nullptr)
            CloseHandle(pTracker->hIdle);
        delete pTracker;
    }
}

AsyncHttpRequestContext* NewRequest(AsyncHttpRequestTracker* pTracker)
{
    AsyncHttpRequestContext* pContext = new AsyncHttpRequestContext;
    pContext->hRequest = nullptr;
    pContext->pszBody = new char[1];
    pContext->pszBody[0] = '\0';
    pContext->pTracker = pTracker;
    InterlockedIncrement(&pTracker->nRefs);
    if (InterlockedIncrement(&pTracker->nPending) == 1 && pTracker->hIdle != nullptr)
        ResetEvent(pTracker->hIdle);
    return pContext;
}

// Closes the request handle and frees the context: the one way a request ends.
void FinishRequest(AsyncHttpRequestContext* pContext)
{
    if (pContext->hRequest != nullptr)
        InternetCloseHandle(pContext->hRequest);
    delete[] pContext->pszBody;
    AsyncHttpRequestTracker* pTracker = pContext->pTracker;
    delete pContext;
    if (InterlockedDecrement(&pTracker->nPending) == 0 && pTracker->hIdle != nullptr)
        SetEvent(pTracker->hIdle);
    ReleaseTracker(pTracker);
}
} // namespace

AsyncHttpSession::AsyncHttpSession()
    : hSession(nullptr), hConnection(nullptr), hLastRequest(nullptr), dwLastError(0), bSecure(false), nPort(0),
      pTracker(NewTracker())
{
}

// The WinINet handles stay open: they end with the process, and a request
// still pending keeps only the tracker alive.
AsyncHttpSession::~AsyncHttpSession()
{
    ReleaseTracker(pTracker);
}

bool AsyncHttpPost(AsyncHttpSession* pSession, const char* pszPath)
{
    if (pSession->hSession == nullptr)
        pSession->hSession = InternetOpenA(pSession->strAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                           INTERNET_FLAG_ASYNC);
    if (pSession->hSession == nullptr)
    {
        pSession->dwLastError = GetLastError();
        return false;
    }
    InternetSetStatusCallback(pSession->hSession, AsyncHttpStatusCallback);

    if (pSession->hConnection == nullptr)
    {
        INTERNET_PORT port = pSession->nPort;
        if (port == 0)
            port = pSession->bSecure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
        const char* pszHost = pSession->strHost.empty() ? "localhost" : pSession->strHost.c_str();
        pSession->hConnection = InternetConnectA(pSession->hSession, pszHost, port, nullptr, nullptr,
                                                 INTERNET_SERVICE_HTTP, 0, reinterpret_cast<DWORD_PTR>(pSession));
        if (pSession->hConnection == nullptr)
        {
            pSession->dwLastError = GetLastError();
            return false;
        }
    }

    AsyncHttpRequestContext* pContext = NewRequest(pSession->pTracker);
    const char* acceptTypes[] = {nullptr};
    DWORD dwFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES;
    if (pSession->bSecure)
        dwFlags |= INTERNET_FLAG_SECURE;
    pContext->hRequest = HttpOpenRequestA(pSession->hConnection, "POST", pszPath, nullptr, "Application", acceptTypes,
                                          dwFlags, reinterpret_cast<DWORD_PTR>(pContext));
    pSession->hLastRequest = pContext->hRequest;
    if (pContext->hRequest == nullptr)
    {
        pSession->dwLastError = GetLastError();
        FinishRequest(pContext);
        return false;
    }

    if (HttpSendRequestA(pContext->hRequest, pSession->strHeaders.c_str(), static_cast<DWORD>(-1), pContext->pszBody, 0))
    {
        // Done at once: no completion status follows, so the request ends here.
        pSession->hLastRequest = nullptr;
        FinishRequest(pContext);
        return true;
    }
    pSession->dwLastError = GetLastError();
    if (pSession->dwLastError == ERROR_IO_PENDING)
        return false;
    pSession->hLastRequest = nullptr;
    FinishRequest(pContext);
    return false;
}

bool AsyncHttpWaitForRequests(AsyncHttpSession* pSession, DWORD dwTimeoutMs)
{
    if (pSession->pTracker->hIdle == nullptr)
        return pSession->pTracker->nPending == 0;
    return WaitForSingleObject(pSession->pTracker->hIdle, dwTimeoutMs) == WAIT_OBJECT_0;
}

long AsyncHttpPendingRequests(const AsyncHttpSession* pSession)
{
    return pSession->pTracker->nPending;
}

void CALLBACK AsyncHttpStatusCallback(HINTERNET /*hInternet*/, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                      LPVOID lpvStatusInformation, DWORD /*dwStatusInformationLength*/)
{
    switch (dwInternetStatus)
    {
    case INTERNET_STATUS_REQUEST_COMPLETE: {
        AsyncHttpRequestContext* pContext = reinterpret_cast<AsyncHttpRequestContext*>(dwContext);
        if (pContext == nullptr)
            break;
        std::printf("Status: Request complete: %s\n", pContext->pszBody);
        FinishRequest(pContext);
        break;
    }
    case INTERNET_STATUS_COOKIE_HISTORY: {
        // Four flags: accepted, leashed, downgraded, rejected.
        static const char* const kCookieTexts[] = {"Cookie Accepted\n", "Cookie Leashed\n", "Cookie Downgraded\n",
                                                   "Cookie Rejected\n"};
        const BOOL* pFlags = static_cast<const BOOL*>(lpvStatusInformation);
        for (int i = 0; pFlags != nullptr && i < 4; ++i)
            if (pFlags[i])
                std::fputs(kCookieTexts[i], stdout);
        break;
    }
    default:
        break;
    }
}
