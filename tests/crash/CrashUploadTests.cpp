#include "crash/CrashTestSupport.h"
#include "crash/ReportServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

namespace Ovlo::test
{
namespace
{
/** The request carries exactly what the report endpoint asks for: POST to "/crash-reports",
    no query, the one extra header "Content-Type: application/json", no credentials, and the
    report as the body. The other headers are the HTTP transport's own. */
void expectReportRequest (const ReportServer::Request& request, const std::string& body)
{
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.target, "/crash-reports");
    EXPECT_EQ (request.countHeaders ("Content-Type"), 1);
    EXPECT_EQ (request.header ("Content-Type").value_or (""), "application/json");
    EXPECT_EQ (request.header ("Content-Length").value_or (""), std::to_string (body.size()));
    EXPECT_TRUE (request.body == body) << "the body is the report, unchanged";

    const std::set<std::string> transportHeaders { "host",         "user-agent",     "accept",
                                                   "content-type", "content-length", "expect" };
    for (const auto& [name, value] : request.headers)
    {
        auto lower = juce::String (name).toLowerCase().toStdString();
        EXPECT_EQ (transportHeaders.count (lower), 1u)
            << "unexpected header " << name << ": " << value;
    }
}

/** Writes a real report: a child that crashes with a few breadcrumbs. */
std::string crashOnce (const ChildHome& home)
{
    const auto run = home.runChild ({ "--loads", "3", "raise:SIGSEGV" });
    EXPECT_EQ (run.ending.signal, SIGSEGV) << describe (run.ending) << "\n" << run.output;
    return home.readCrashFile();
}

TEST (PendingCrashReport, TheNextProcessUploadsItAndDeletesItWhenTheServerAccepts)
{
    const ChildHome home;
    const auto report = crashOnce (home);
    ASSERT_FALSE (report.empty());

    ReportServer server (201);
    const auto run = home.runChild ({ "upload" }, server.getAddress().toStdString());

    EXPECT_TRUE (run.ending.exited && run.ending.exitCode == 0) << describe (run.ending) << "\n"
                                                                << run.output;
    ASSERT_EQ (server.getRequestCount(), 1u);
    expectReportRequest (server.getRequests()[0], report);
    EXPECT_FALSE (home.getCrashFile().exists()) << "an accepted report is deleted";
}

TEST (PendingCrashReport, ARefusedUploadKeepsTheReportForTheNextProcess)
{
    struct Case
    {
        const char* what;
        int status; // 0: nothing listens at the address
    };

    const Case cases[] { { "a server error", 500 },
                         { "a missing endpoint", 404 },
                         { "no server", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ChildHome home;
        const auto report = crashOnce (home);
        ASSERT_FALSE (report.empty());

        ReportServer server (c.status);
        auto address = server.getAddress().toStdString();
        if (c.status == 0)
        {
            const ReportServer closed;
            address = closed.getAddress().toStdString();
        }

        const auto first = home.runChild ({ "upload" }, address);
        EXPECT_TRUE (first.ending.exited && first.ending.exitCode == 0) << describe (first.ending);
        EXPECT_TRUE (home.readCrashFile() == report) << "the report stays, unchanged";

        // The next process sends it again; once the server takes it, it is gone.
        server.setStatus (201);
        const auto second = home.runChild ({ "upload" }, server.getAddress().toStdString());
        EXPECT_TRUE (second.ending.exited && second.ending.exitCode == 0)
            << describe (second.ending);

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), c.status == 0 ? 1u : 2u);
        for (const auto& request : requests)
            expectReportRequest (request, report);
        EXPECT_FALSE (home.getCrashFile().exists());
    }
}

TEST (PendingCrashReport, AnEmptyFileIsDeletedUnsentAndWithoutAnAddressNothingIsSent)
{
    ReportServer server (201);

    {
        const ChildHome home;
        home.writeCrashFile ("");
        const auto run = home.runChild ({ "upload" }, server.getAddress().toStdString());
        EXPECT_TRUE (run.ending.exited && run.ending.exitCode == 0) << describe (run.ending);
        EXPECT_FALSE (home.getCrashFile().exists()) << "an empty report is deleted";
    }

    {
        const ChildHome home;
        const auto report = crashOnce (home);
        const auto run = home.runChild ({ "upload" }, "");
        EXPECT_TRUE (run.ending.exited && run.ending.exitCode == 0) << describe (run.ending);
        EXPECT_TRUE (home.readCrashFile() == report) << "with no address the report stays on disk";
    }

    EXPECT_EQ (server.getRequestCount(), 0u);
}

} // namespace
} // namespace Ovlo::test
