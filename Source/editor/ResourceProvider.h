#pragma once

#include "editor/web/WebBrowserOptions.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace Ovlo
{
class OvloAudioProcessor;
}

/** Passed along by callers of createAssetInputStream; it does not change the result. */
enum class AssertAssetExists
{
    no,
    yes
};

/** Opens a file of the plug-in's asset folder by its path relative to that folder, or gives
    null when the file does not exist, is a directory or cannot be opened.

    The file is looked for, in this order, in: the executable's folder's sibling
    "Resources/Assets" (a VST3 bundle's Contents/Resources/Assets); the executable's own folder
    (an LV2 bundle, the standalone app, the tools); the "Assets" folder of the nearest
    "examples" folder above the application. */
std::unique_ptr<juce::InputStream>
createAssetInputStream (const char* relativePath,
                        AssertAssetExists assertExists = AssertAssetExists::yes);

namespace Ovlo
{
/** The file of the running plug-in binary or program. The framework names a program by the
    name it was started with, which is relative when it was found through PATH; such a program
    is named by /proc/self/exe instead. Its folder holds the page archive and the web view
    helper (or their sibling folders do). */
juce::File getOwnBinaryFile();

/** "ovlo-gui-" followed by the version and ".zip": the front-end archive in the asset folder. */
extern const char* const kFrontendArchiveName;

/** The optional page served at the root when the archive cannot answer it. */
extern const char* const kFallbackPageName;

/** The MIME type of a file extension given without its dot, matched without regard to case;
    the empty string for an extension outside the table. */
const char* getMimeForExtension (const juce::String& extension);

/** The page shown when the front-end archive is missing (359 bytes, no final line feed). */
const juce::String& getBuiltInErrorPage();

/** Opens an asset file by relative path; createAssetInputStream in the plug-in. */
using AssetOpener = std::function<std::unique_ptr<juce::InputStream> (const char*)>;

/** Answers one page request: the archive entry for the path, else the fallback or built-in
    error page for the root, "testdata" for "data.txt", the current spectra for
    "spectrumData.json", and nothing (not found) for every other path.

    `url` is "/" for the root, otherwise "/" followed by the entry path; it is not decoded.
    `archive` may be null (no archive). "spectrumData.json" waits for the processor's spectrum
    lock, which the audio thread only ever tries. */
std::optional<web::Resource> serveFrontendResource (OvloAudioProcessor& processor,
                                                    const juce::String& url, juce::ZipFile* archive,
                                                    const AssetOpener& openAsset);

/** serveFrontendResource with the process-wide archive: the archive is opened with
    createAssetInputStream on the first call in the process and kept, with its zip reader,
    until the plug-in is unloaded; an archive that was missing then stays missing. */
std::optional<web::Resource> serveResource (OvloAudioProcessor& processor, const juce::String& url);

} // namespace Ovlo
