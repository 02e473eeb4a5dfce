/*
 * Serves the page's files from the front-end zip archive found among the asset folders, plus a few
 * generated paths. createAssetInputStream searches three folders in turn. serveResource opens the
 * archive once per process in static variables and passes it to serveFrontendResource. That
 * function maps each request path to an archive entry, to the fallback or built-in error page for
 * the root, or to the current spectra as JSON.
 */
#include "editor/ResourceProvider.h"

#include "editor/EventFeed.h"
#include "processor/PluginProcessor.h"

#include <map>

namespace
{
// Climbs up to 15 levels, returning the first folder named "examples" or the first "examples"
// sibling found. For example, with the application at /a/b/build/app and a folder /a/b/examples,
// the second round finds that folder as the sibling of /a/b/build. When nothing matches, the
// folder reached after the climb is returned.
juce::File findExamplesFolder()
{
    auto location = juce::File::getSpecialLocation (juce::File::currentApplicationFile);

    if (location.getSiblingFile ("examples").isDirectory())
        return location.getSiblingFile ("examples");

    for (int round = 0; round < 15; ++round)
    {
        if (location.getFileName() == "examples")
            return location;

        if (location.getSiblingFile ("examples").isDirectory())
            return location.getSiblingFile ("examples");

        location = location.getParentDirectory();
    }

    return location;
}

// The order matters, because the first folder that holds a readable file wins.
juce::Array<juce::File> assetFolders()
{
    const auto executableFolder = Ovlo::getOwnBinaryFile().getParentDirectory();

    return { executableFolder.getSiblingFile ("Resources").getChildFile ("Assets"),
             executableFolder, findExamplesFolder().getChildFile ("Assets") };
}

std::vector<std::byte> toBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const std::byte*> (data);
    return { bytes, bytes + size };
}

std::vector<std::byte> readAll (juce::InputStream& stream)
{
    juce::MemoryBlock block;
    // The stream is rewound first, so the whole file is read even if the stream has already been
    // read from.
    stream.setPosition (0);
    stream.readIntoMemoryBlock (block);
    return toBytes (block.getData(), block.getSize());
}

std::vector<std::byte> makeSpectrumDocument (Ovlo::OvloAudioProcessor& processor)
{
    std::vector<float> input, output;
    processor.copySpectra (input, output, true);

    const auto text = juce::JSON::toString (Ovlo::EventFeed::makeSpectrumPayload (input, output));
    return toBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

std::unique_ptr<juce::InputStream> createAssetInputStream (const char* relativePath,
                                                           AssertAssetExists)
{
    // A missing folder, a missing file or a file that fails to open each move the search on to the
    // next folder.
    for (const auto& folder : assetFolders())
    {
        if (! folder.isDirectory())
            continue;

        const auto file = folder.getChildFile (relativePath);

        if (! file.existsAsFile())
            continue;

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (stream->openedOk())
            return stream;
    }

    return nullptr;
}

namespace Ovlo
{
juce::File getOwnBinaryFile()
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return file.existsAsFile() ? file
                               : juce::File::getSpecialLocation (juce::File::hostApplicationPath);
}

const char* const kFrontendArchiveName = "ovlo-gui-" OVLO_VERSION_STRING ".zip";
const char* const kFallbackPageName = "webviewplugin-gui-fallback.html";

const char* getMimeForExtension (const juce::String& extension)
{
    // The table is built once and looked up with a lowercased key.
    static const std::map<juce::String, const char*> mimeTypes {
        { "htm", "text/html" },
        { "html", "text/html" },
        { "txt", "text/plain" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "svg", "image/svg+xml" },
        { "ico", "image/vnd.microsoft.icon" },
        { "json", "application/json" },
        { "png", "image/png" },
        { "css", "text/css" },
        { "map", "application/json" },
        { "js", "text/javascript" },
        { "woff2", "font/woff2" },
    };

    const auto found = mimeTypes.find (extension.toLowerCase());
    return found != mimeTypes.end() ? found->second : "";
}

const juce::String& getBuiltInErrorPage()
{
    // The page is built once, on the first call.
    static const juce::String page =
        juce::StringArray {
            "<!DOCTYPE html>",
            "<html><head><title>Error</title></head>",
            "<body style=\"background:#12121f;color:#e0e0e0;font-family:sans-serif;padding:40px;"
            "text-align:center;\">",
            "<h1>Frontend Not Found</h1>",
            juce::String ("<p>The plugin frontend assets (") + kFrontendArchiveName
                + ") were not found in the bundle.</p>",
            "<p>Please ensure the frontend has been built and packaged correctly.</p>",
            "</body></html>",
        }
            .joinIntoString ("\n");

    return page;
}

std::optional<web::Resource> serveFrontendResource (OvloAudioProcessor& processor,
                                                    const juce::String& url, juce::ZipFile* archive,
                                                    const AssetOpener& openAsset)
{
    // "/" maps to "index.html"; any other URL keeps the text after its first slash, so
    // "/js/app.js" becomes "js/app.js".
    const auto path =
        url == "/" ? juce::String ("index.html") : url.fromFirstOccurrenceOf ("/", false, false);

    if (archive != nullptr)
    {
        if (const auto* entry = archive->getEntry (path))
        {
            if (const std::unique_ptr<juce::InputStream> stream {
                    archive->createStreamForEntry (*entry) })
            {
                // The extension is the text after the last dot, so "app.min.js" gives "js" and
                // "text/javascript".
                const auto extension = entry->filename.fromLastOccurrenceOf (".", false, false);
                return web::Resource { readAll (*stream),
                                       getMimeForExtension (extension.toLowerCase()) };
            }

            // A listed entry that no longer opens (the archive was damaged after it was read)
            // is treated like a missing one.
        }
    }

    // A root that the archive cannot answer falls back to the fallback page from the asset
    // folders, and then to the page built in here.
    if (path == "index.html")
    {
        if (const auto fallback = openAsset (kFallbackPageName))
            return web::Resource { readAll (*fallback), "text/html" };

        const auto& page = getBuiltInErrorPage();
        return web::Resource { toBytes (page.toRawUTF8(), page.getNumBytesAsUTF8()), "text/html" };
    }

    if (path == "data.txt")
        return web::Resource { toBytes ("testdata", 8), "text/html" };

    if (path == "spectrumData.json")
    {
        // The processor is told of the request before the spectra are copied.
        processor.noteSpectrumRequest();
        return web::Resource { makeSpectrumDocument (processor), "application/json" };
    }

    return std::nullopt;
}

std::optional<web::Resource> serveResource (OvloAudioProcessor& processor, const juce::String& url)
{
    // The ZipFile reads from this stream, so the stream is declared first and is destroyed after
    // the archive. Both are created by the first call in the process.
    static const std::unique_ptr<juce::InputStream> archiveStream =
        createAssetInputStream (kFrontendArchiveName);

    static const std::unique_ptr<juce::ZipFile> archive =
        archiveStream != nullptr ? std::make_unique<juce::ZipFile> (*archiveStream) : nullptr;

    static const AssetOpener openAsset = [] (const char* relativePath)
    { return createAssetInputStream (relativePath); };

    return serveFrontendResource (processor, url, archive.get(), openAsset);
}

} // namespace Ovlo
