// AsyncHttpPost through the real WinINet against small servers on the
// loopback in this process: one that answers and records each request, one
// that accepts and never answers, and none at all.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "D3DApplication/Analytics/AsyncHttpSession.h"
#include "D3DApplication/Analytics/GoogleAnalytics4.h"

namespace
{
// The longest a test waits for something that should happen at once.
const DWORD kGenerousMs = 20000;

// Serves connections one after another on its own thread. The request texts are shared with the
// test under m_Lock, and m_hRequest tells the test that one has arrived. Creating the object
// starts the server, destroying it stops the thread and closes what is still open.
class LoopbackServer
{
public:
    // bAnswer false: accept connections and read, but never answer.
    explicit LoopbackServer(bool bAnswer) : m_bAnswer(bAnswer)
    {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        InitializeCriticalSection(&m_Lock);
        // An auto-reset event: a successful wait uses up the signal, and two requests arriving
        // before a wait leave just one. The tests therefore wait after a post before they make the
        // next.
        m_hRequest = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        m_Listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname reads back below in network
        // byte order.
        addr.sin_port = 0;
        bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        int len = sizeof(addr);
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_nPort = ntohs(addr.sin_port);
        listen(m_Listen, 8);
        // The thread comes last because it uses the socket, the lock and the event at once. A
        // client may connect before the thread reaches accept, since the socket is already
        // listening and queues the connection.
        m_hThread = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
    }
    ~LoopbackServer()
    {
        // Closing the listening socket makes the blocked accept fail, which ends Loop. It has to
        // come before the wait, and the lock, the event and m_Open may be released just after the
        // thread is done with them.
        closesocket(m_Listen);
        WaitForSingleObject(m_hThread, kGenerousMs);
        CloseHandle(m_hThread);
        for (SOCKET s : m_Open)
            closesocket(s);
        CloseHandle(m_hRequest);
        DeleteCriticalSection(&m_Lock);
        WSACleanup();
    }
    INTERNET_PORT Port() const { return m_nPort; }
    bool WaitForRequest() { return WaitForSingleObject(m_hRequest, kGenerousMs) == WAIT_OBJECT_0; }
    // Returns a copy made under the lock, since the server thread may append while the test looks
    // at the texts.
    std::vector<std::string> Requests()
    {
        EnterCriticalSection(&m_Lock);
        std::vector<std::string> copy = m_Requests;
        LeaveCriticalSection(&m_Lock);
        return copy;
    }

private:
    static DWORD WINAPI Serve(void* pThis) { return static_cast<LoopbackServer*>(pThis)->Loop(); }
    DWORD Loop()
    {
        for (;;)
        {
            SOCKET s = accept(m_Listen, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return 0;
            std::string text;
            char buffer[4096];
            // The headers can arrive in several pieces, so reading goes on until the blank line
            // that ends them. If the client closes earlier, whatever came so far is recorded, even
            // an empty text.
            while (text.find("\r\n\r\n") == std::string::npos)
            {
                const int n = recv(s, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                text.append(buffer, n);
            }
            // The text is stored before the event is set, so a test woken by the event finds its
            // request in Requests().
            EnterCriticalSection(&m_Lock);
            m_Requests.push_back(text);
            LeaveCriticalSection(&m_Lock);
            SetEvent(m_hRequest);
            if (m_bAnswer)
            {
                const char kAnswer[] = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                // The size without the terminating zero, which is no part of the answer.
                send(s, kAnswer, sizeof(kAnswer) - 1, 0);
                shutdown(s, SD_SEND);
                closesocket(s);
            }
            else
            {
                // The socket is kept open so that the client sees neither an answer nor a closed
                // connection, and its request stays pending until the destructor closes it.
                m_Open.push_back(s);
            }
        }
    }

    bool m_bAnswer;
    SOCKET m_Listen;
    INTERNET_PORT m_nPort;
    HANDLE m_hThread;
    HANDLE m_hRequest;
    CRITICAL_SECTION m_Lock;
    std::vector<std::string> m_Requests;
    std::vector<SOCKET> m_Open;
};

// Switches the session to plain HTTP on the server's port and leaves its host as it is. The header
// lines end in "\n" here and are expected with "\r\n" in the request that arrives.
void PointAt(AsyncHttpSession& session, INTERNET_PORT port)
{
    session.bSecure = false;
    session.nPort = port;
    session.strAgent = "AgentText/1";
    session.strHeaders = "Origin: https://example.test\nConnection: close\n";
}
} // namespace

TEST(AsyncHttpSessionTest, PostsQueueAndReuseTheSessionAndConnection)
{
    LoopbackServer server(true);
    AsyncHttpSession session;
    PointAt(session, server.Port());

    // False does not mean a failure here: the request finishes later, which the ERROR_IO_PENDING
    // below shows.
    EXPECT_FALSE(AsyncHttpPost(&session, "/g/collect?v=2&en=one"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), session.dwLastError);
    ASSERT_NE(nullptr, session.hSession);
    ASSERT_NE(nullptr, session.hConnection);
    const HINTERNET hSession = session.hSession;
    const HINTERNET hConnection = session.hConnection;
    // The first wait covers the arrival at the server, the second the end of the request on the
    // client's side. Both come before the next post, which fixes the order of the two recorded
    // requests.
    ASSERT_TRUE(server.WaitForRequest());
    ASSERT_TRUE(AsyncHttpWaitForRequests(&session, kGenerousMs));

    AsyncHttpPost(&session, "/g/collect?v=2&en=two");
    EXPECT_EQ(hSession, session.hSession);
    EXPECT_EQ(hConnection, session.hConnection);
    ASSERT_TRUE(server.WaitForRequest());
    EXPECT_TRUE(AsyncHttpWaitForRequests(&session, kGenerousMs));
    EXPECT_EQ(0, AsyncHttpPendingRequests(&session));

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    // Position 0 means that the text starts with this request line.
    EXPECT_EQ(0u, requests[0].find("POST /g/collect?v=2&en=one HTTP/1.1\r\n")) << requests[0];
    EXPECT_EQ(0u, requests[1].find("POST /g/collect?v=2&en=two HTTP/1.1\r\n")) << requests[1];
    for (const std::string& request : requests)
    {
        EXPECT_NE(std::string::npos, request.find("\r\nUser-Agent: AgentText/1\r\n")) << request;
        EXPECT_NE(std::string::npos, request.find("\r\nOrigin: https://example.test\r\n")) << request;
        EXPECT_NE(std::string::npos, request.find("\r\nReferer: Application\r\n")) << request;
        EXPECT_NE(std::string::npos, request.find("\r\nHost: localhost:")) << request;
    }
}

// A failed request is released (nothing stays pending), and the session is
// ready for the next post once the server is back.
TEST(AsyncHttpSessionTest, ServerDownReleasesTheRequestAndALaterPostWorks)
{
    // The probe takes a free port and gives it up at the end of its scope, so that nothing should
    // be listening there when the post is made.
    INTERNET_PORT port = 0;
    {
        LoopbackServer probe(true);
        port = probe.Port();
    }
    AsyncHttpSession session;
    PointAt(session, port);
    EXPECT_FALSE(AsyncHttpPost(&session, "/down"));
    // True means that nothing is pending any more, not that the request succeeded.
    EXPECT_TRUE(AsyncHttpWaitForRequests(&session, kGenerousMs));
    EXPECT_EQ(0, AsyncHttpPendingRequests(&session));

    LoopbackServer server(true);
    session.hConnection = nullptr; // the server came back on another port
    session.nPort = server.Port();
    AsyncHttpPost(&session, "/up");
    EXPECT_TRUE(server.WaitForRequest());
    EXPECT_TRUE(AsyncHttpWaitForRequests(&session, kGenerousMs));
}

// A server that never answers holds neither the wait nor the client's end.
TEST(AsyncHttpSessionTest, SilentServerBoundsTheWaitForTheEndHit)
{
    // The server is declared outside the client's scope because it must still accept the "end" hit
    // that the client's destructor posts.
    LoopbackServer server(false);
    {
        GoogleAnalytics4 client(1, false, "CID");
        PointAt(*client.GetSession(), server.Port());
        client.SendEvent("start");
        ASSERT_TRUE(server.WaitForRequest());
        // The request has arrived but is never answered, so the 200 ms run out, the wait reports
        // false and the request still counts as pending.
        EXPECT_FALSE(AsyncHttpWaitForRequests(client.GetSession(), 200));
        EXPECT_EQ(1, AsyncHttpPendingRequests(client.GetSession()));
    } // "end" is posted here and waited for at most kAnalyticsEndWaitMs
    // "end" reached the server although "start" was still waiting for its answer.
    EXPECT_EQ(2u, server.Requests().size());
}
