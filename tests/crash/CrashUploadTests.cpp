#include "crash/CrashTestSupport.h"
#include "crash/ReportServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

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

// Whatever sits where the report is expected, the plug-in loads at once and sends nothing but a
// report: a FIFO without a writer would make a plain open wait for ever, a link to /dev/zero
// would be read until memory runs out, and a huge file was never written by the plug-in. Each is
// left where it is. The child's deadline only catches a hang.
TEST (PendingCrashReport, AnythingButASmallRegularFileIsLeftAloneAndNothingWaitsForIt)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> place;
    };

    const Case cases[] {
        { "a FIFO", [] (const juce::File& file)
          { ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "a link to /dev/zero", [] (const juce::File& file)
          { ASSERT_EQ (symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0); } },
        { "a folder", [] (const juce::File& file) { ASSERT_TRUE (file.createDirectory()); } },
        { "a file over 8 MiB",
          [] (const juce::File& file)
          {
              const std::string big (8 * 1024 * 1024 + 1, 'x');
              ASSERT_TRUE (file.replaceWithData (big.data(), big.size()));
          } },
    };

    ReportServer server (201);

    for (const auto& c : cases)
    {
        for (const auto& address : { server.getAddress().toStdString(), std::string() })
        {
            SCOPED_TRACE (std::string (c.what) + (address.empty() ? ", no address" : ""));
            const ChildHome home;
            const auto file = home.getCrashFile();
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            c.place (file);

            const auto run = home.runChild ({ "upload" }, address);

            EXPECT_TRUE (run.ending.exited && run.ending.exitCode == 0)
                << describe (run.ending) << "\n"
                << run.output;
            EXPECT_TRUE (run.output.contains ("survived")) << run.output;
            struct stat status
            {
            };
            EXPECT_EQ (lstat (file.getFullPathName().toRawUTF8(), &status), 0)
                << "left where it is";
        }
    }

    EXPECT_EQ (server.getRequestCount(), 0u);
}

} // namespace
} // namespace Ovlo::test
