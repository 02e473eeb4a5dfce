#include "editor/ResourceProvider.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace Ovlo
{
namespace
{
juce::String textOf (const web::Resource& resource)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (resource.data.data()),
                                   (int) resource.data.size());
}

/** A front-end archive in a temporary file with the given entries (name, text). */
class TestArchive
{
public:
    explicit TestArchive (std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        juce::ZipFile::Builder builder;

        for (const auto& [name, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text, std::strlen (text), true), 9, name,
                              juce::Time::getCurrentTime());

        {
            juce::FileOutputStream out (file.getFile());
            builder.writeToStream (out, nullptr);
        }

        stream = std::make_unique<juce::FileInputStream> (file.getFile());
        zip = std::make_unique<juce::ZipFile> (*stream);
    }

    juce::ZipFile* get() { return zip.get(); }

private:
    juce::TemporaryFile file { ".zip" };
    std::unique_ptr<juce::FileInputStream> stream;
    std::unique_ptr<juce::ZipFile> zip;
};

const AssetOpener noAssets = [] (const char*) { return std::unique_ptr<juce::InputStream>(); };

TEST (ResourceProvider, MimeTypesFollowTheExtensionWithoutRegardToCase)
{
    const std::pair<const char*, const char*> cases[] {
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
        { "PNG", "image/png" },
        { "Js", "text/javascript" },
        { "ttf", "" },
        { "", "" },
        { ".js", "" },
        { "wasm", "" },
    };

    for (const auto& [extension, mime] : cases)
        EXPECT_STREQ (getMimeForExtension (extension), mime) << "extension '" << extension << "'";
}

TEST (ResourceProvider, ServesArchiveEntriesByExactPath)
{
    auto processor = test::makeProcessor();
    TestArchive archive ({ { "index.html", "<p>page</p>" },
                           { "assets/index.js", "let x = 1;" },
                           { "images/Logo.PNG", "png bytes" },
                           { "fonts/body.ttf", "font" } });

    struct Case
    {
        const char* url;
        std::optional<const char*> text;
        const char* mime;
    };

    const Case cases[] {
        { "/", "<p>page</p>", "text/html" },
        { "/index.html", "<p>page</p>", "text/html" },
        { "/assets/index.js", "let x = 1;", "text/javascript" },
        { "/ASSETS/INDEX.JS", std::nullopt, "" },
        { "/images/Logo.PNG", "png bytes", "image/png" },
        { "/fonts/body.ttf", "font", "" },
        { "/assets/missing.js", std::nullopt, "" },
        { "/assets/%69ndex.js", std::nullopt, "" },
    };

    for (const auto& c : cases)
    {
        const auto resource = serveFrontendResource (*processor, c.url, archive.get(), noAssets);
        ASSERT_EQ (resource.has_value(), c.text.has_value()) << c.url;

        if (resource.has_value())
        {
            EXPECT_EQ (textOf (*resource), *c.text) << c.url;
            EXPECT_EQ (resource->mimeType, c.mime) << c.url;
        }
    }
}

TEST (ResourceProvider, WithoutArchiveTheRootIsTheBuiltInErrorPage)
{
    auto processor = test::makeProcessor();
    const auto page = serveFrontendResource (*processor, "/", nullptr, noAssets);

    ASSERT_TRUE (page.has_value());
    EXPECT_EQ (page->data.size(), 359u);
    EXPECT_EQ (page->mimeType, "text/html");
    EXPECT_TRUE (
        textOf (*page).startsWith ("<!DOCTYPE html>\n<html><head><title>Error</title></head>\n"));
    EXPECT_TRUE (textOf (*page).contains (
        "<p>The plugin frontend assets (ovlo-gui-0.2.0.zip) were not found in the bundle.</p>"));
    EXPECT_TRUE (textOf (*page).endsWith ("</body></html>"));
    EXPECT_EQ (textOf (*page), getBuiltInErrorPage());

    EXPECT_FALSE (
        serveFrontendResource (*processor, "/assets/index.js", nullptr, noAssets).has_value());
    EXPECT_FALSE (serveFrontendResource (*processor, "/app.js", nullptr, noAssets).has_value());
}

TEST (ResourceProvider, FallbackPageAssetReplacesTheErrorPage)
{
    auto processor = test::makeProcessor();
    juce::StringArray opened;
    const AssetOpener fallback = [&opened] (const char* path) -> std::unique_ptr<juce::InputStream>
    {
        opened.add (path);
        return std::make_unique<juce::MemoryInputStream> ("fallback", 8, true);
    };

    const auto page = serveFrontendResource (*processor, "/", nullptr, fallback);

    ASSERT_TRUE (page.has_value());
    EXPECT_EQ (textOf (*page), "fallback");
    EXPECT_EQ (page->mimeType, "text/html");
    EXPECT_EQ (opened, juce::StringArray { "webviewplugin-gui-fallback.html" });
}

TEST (ResourceProvider, BuiltInPathsAnswerWhenTheArchiveDoesNot)
{
    auto processor = test::makeProcessor();
    TestArchive archive ({ { "index.html", "page" } });

    for (auto* zip : { archive.get(), static_cast<juce::ZipFile*> (nullptr) })
    {
        const auto data = serveFrontendResource (*processor, "/data.txt", zip, noAssets);
        ASSERT_TRUE (data.has_value());
        EXPECT_EQ (textOf (*data), "testdata");
        EXPECT_EQ (data->mimeType, "text/html");

        const auto spectra =
            serveFrontendResource (*processor, "/spectrumData.json", zip, noAssets);
        ASSERT_TRUE (spectra.has_value());
        EXPECT_EQ (spectra->mimeType, "application/json");

        const auto document = juce::JSON::parse (textOf (*spectra));
        ASSERT_TRUE (document.isObject());
        EXPECT_EQ (document.getDynamicObject()->getProperties().size(), 2);

        for (const auto* key : { "input", "output" })
        {
            const auto* values = document[key].getArray();
            ASSERT_NE (values, nullptr) << key;
            ASSERT_EQ (values->size(), 64) << key;

            for (const auto& value : *values)
                EXPECT_EQ ((double) value, -90.0) << key << " of a fresh processor";
        }
    }

    TestArchive overriding ({ { "data.txt", "from the archive" } });
    const auto data = serveFrontendResource (*processor, "/data.txt", overriding.get(), noAssets);
    ASSERT_TRUE (data.has_value());
    EXPECT_EQ (textOf (*data), "from the archive");
    EXPECT_EQ (data->mimeType, "text/plain");
}

TEST (ResourceProvider, TheBuiltPageIsFoundBesideTheExecutable)
{
    // The build puts the archive beside the test binary, as in an LV2 bundle.
    auto processor = test::makeProcessor();
    const auto root = serveResource (*processor, "/");

    ASSERT_TRUE (root.has_value());
    EXPECT_EQ (root->mimeType, "text/html");
    EXPECT_TRUE (textOf (*root).contains ("app.js"));

    const auto library = serveResource (*processor, "/juce-bridge.js");
    ASSERT_TRUE (library.has_value());
    EXPECT_EQ (library->mimeType, "text/javascript");

    EXPECT_NE (createAssetInputStream (kFrontendArchiveName), nullptr);
    EXPECT_EQ (createAssetInputStream ("no-such-asset.bin"), nullptr);
    EXPECT_EQ (createAssetInputStream (""), nullptr) << "a folder is no asset";
}

} // namespace
} // namespace Ovlo
