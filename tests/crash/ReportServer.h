#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Ovlo::test
{
/** A real HTTP/1.1 server on 127.0.0.1 (a port the system picks) that records every request
    and answers each with a chosen status. Each connection runs on its own thread; answers can
    be held back to keep uploads under way. */
class ReportServer
{
public:
    struct Request
    {
        std::string method, target, version;
        std::vector<std::pair<std::string, std::string>> headers; // as received, in order
        std::string body;

        /** How many headers of this name (any case) the request carried. */
        [[nodiscard]] int countHeaders (const std::string& name) const;
        [[nodiscard]] std::optional<std::string> header (const std::string& name) const;
    };

    explicit ReportServer (int status = 201);
    ~ReportServer();

    /** "http://127.0.0.1:PORT". */
    [[nodiscard]] juce::String getAddress() const;

    void setStatus (int status);

    /** Answers with this body and content type instead of "ok" (e.g. to serve a page). */
    void setAnswer (const std::string& contentType, const std::string& body);

    /** Connections accepted so far, whether or not a request came over them. */
    [[nodiscard]] size_t getConnectionCount() const { return connectionCount; }

    /** While held, requests are recorded but not answered. */
    void holdAnswers (bool hold);

    [[nodiscard]] std::vector<Request> getRequests() const;
    [[nodiscard]] size_t getRequestCount() const;

    /** Waits until at least `count` requests were received. */
    bool waitForRequests (size_t count, int timeoutMs = 20000) const;

    ReportServer (const ReportServer&) = delete;
    ReportServer& operator= (const ReportServer&) = delete;

private:
    void acceptConnections();
    void serve (int connection);

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Request> requests;
    int status;
    bool held = false;
    std::string answerType = "text/plain", answerBody = "ok";
    std::atomic<size_t> connectionCount { 0 };

    std::vector<std::thread> connectionThreads; // guarded by lock
    std::thread acceptThread;
};

} // namespace Ovlo::test
