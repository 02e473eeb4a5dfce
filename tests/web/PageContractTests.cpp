// The page learns the host parameters, its functions and the edition from the bridge's
// initialisation data. These tests hold that data to the processor, to one golden file of ids
// and order (tests/web/page-contract.json), and the page's sources to the functions it is told
// about.

#include "web/PageSession.h"

#include <regex>

namespace Ovlo
{
namespace
{
juce::File sourceRoot() { return juce::File (OVLO_VERSION_FILE).getParentDirectory(); }

juce::File goldenFile() { return sourceRoot().getChildFile ("tests/web/page-contract.json"); }

juce::var initialisationValue (const juce::var& data, const char* key) { return data[key][0]; }

juce::StringArray textsOf (const juce::var& list)
{
    juce::StringArray texts;
    if (const auto* array = list.getArray())
        for (const auto& text : *array)
            texts.add (text.toString());
    return texts;
}

juce::Array<juce::var> toVars (const juce::StringArray& texts)
{
    juce::Array<juce::var> list;
    for (const auto& text : texts)
        list.add (text);
    return list;
}

/** The contract as the pages of both editions see it: the parameters, each edition's functions
    in order, and the modulator kinds' function names. */
juce::var contractAsThePageSeesIt()
{
    const test::TemporaryHome home;
    const auto pro = test::PageSession (Edition::pro).initialisationData();
    const auto free = test::PageSession (Edition::free).initialisationData();

    auto functions = juce::DynamicObject::Ptr (new juce::DynamicObject());
    functions->setProperty ("Pro", toVars (textsOf (pro["__juce__functions"])));
    functions->setProperty ("Free", toVars (textsOf (free["__juce__functions"])));

    auto contract = juce::DynamicObject::Ptr (new juce::DynamicObject());
    contract->setProperty ("parameters", initialisationValue (pro, "parameters"));
    contract->setProperty ("functions", juce::var (functions.get()));
    contract->setProperty ("modulatorFunctions", initialisationValue (pro, "modulatorFunctions"));
    return juce::var (contract.get());
}
} // namespace

using PageFunctionsWithoutPageCallers = test::PageFunctionsTest;

// Any change to a parameter (id, order, range, choices, default) or to the function list is a
// change to saved projects, automation and the page: it shows here first. Run with
// OVLO_WRITE_GOLDEN=1 to rewrite the file after a deliberate change.
TEST (PageContract, MatchesTheGoldenFile)
{
    const auto contract = contractAsThePageSeesIt();

    if (juce::SystemStats::getEnvironmentVariable ("OVLO_WRITE_GOLDEN", {}) == "1")
    {
        ASSERT_TRUE (goldenFile().replaceWithText (juce::JSON::toString (contract) + "\n"));
    }

    const auto golden = juce::JSON::parse (goldenFile().loadFileAsString());
    ASSERT_TRUE (golden.isObject()) << goldenFile().getFullPathName();
    EXPECT_TRUE (test::sameJson (contract, golden)) << juce::JSON::toString (contract);
}

TEST (PageContract, InitialisationDataIsTheProcessorsOwn)
{
    const test::TemporaryHome home;

    for (const auto edition : { Edition::pro, Edition::free })
    {
        test::PageSession session (edition);
        const auto data = session.initialisationData();
        const auto editionName = edition == Edition::pro ? "Pro" : "Free";
        SCOPED_TRACE (editionName);

        EXPECT_EQ (initialisationValue (data, "edition").toString(), editionName);

        // Every host parameter, in host order, with the relay the page drives it through.
        const auto& hostParameters = session.processor->getParameters();
        const auto* listed = initialisationValue (data, "parameters").getArray();
        ASSERT_NE (listed, nullptr);
        ASSERT_EQ (listed->size(), hostParameters.size());

        const auto relays = textsOf (data["__juce__sliders"]).joinIntoString (" ") + " "
                            + textsOf (data["__juce__toggles"]).joinIntoString (" ");

        for (int i = 0; i < hostParameters.size(); ++i)
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[i]);
            ASSERT_NE (ranged, nullptr);
            const auto& entry = listed->getReference (i);
            EXPECT_EQ (entry["id"].toString(), ranged->getParameterID()) << i;
            EXPECT_EQ (entry["name"].toString(), ranged->getName (1024)) << i;
            EXPECT_FLOAT_EQ ((float) (double) entry["default"],
                             ranged->convertFrom0to1 (ranged->getDefaultValue()))
                << i;
            EXPECT_TRUE (
                juce::StringArray::fromTokens (relays, false).contains (entry["relay"].toString()))
                << entry["relay"].toString();
        }

        // The kinds' function names are functions of this edition.
        const auto functions = textsOf (data["__juce__functions"]);
        const auto* kinds = initialisationValue (data, "modulatorFunctions").getArray();
        ASSERT_NE (kinds, nullptr);
        ASSERT_EQ (kinds->size(), 4);

        for (const auto& kind : *kinds)
            for (const auto& property : kind.getDynamicObject()->getProperties())
                if (property.name.toString() != "kind")
                {
                    EXPECT_TRUE (functions.contains (property.value.toString()))
                        << property.value.toString();
                }
    }
}

// The page names the functions it calls; each must be one the Pro plug-in offers (the Free page
// leaves the Pro-only ones alone, which the browser tests check).
TEST (PageContract, PageSourcesCallOnlyFunctionsThePluginOffers)
{
    const test::TemporaryHome home;
    const auto offered = test::PageSession (Edition::pro).registeredFunctions();
    const std::regex namedCall (
        R"re((?:getNativeFunction(?:<[^>]*>)?|\bcall) \("([A-Za-z]+)"\))re");

    auto calls = 0;
    for (const auto& file :
         sourceRoot().getChildFile ("ui/src").findChildFiles (juce::File::findFiles, true, "*.ts"))
    {
        const auto text = file.loadFileAsString().toStdString();

        for (std::sregex_iterator match (text.begin(), text.end(), namedCall), end; match != end;
             ++match, ++calls)
            EXPECT_TRUE (offered.contains (juce::String ((*match)[1].str())))
                << (*match)[1].str() << " in " << file.getFileName();
    }

    EXPECT_GT (calls, 10) << "the page's calls were found";
}

// The page names the parameters it shows and takes everything else about them (relay, range,
// choices, default) from the plug-in: its parameter ids are the processor's, and no choice text
// of the processor is written out in the page's sources.
TEST (PageContract, PageSourcesNameOnlyParametersAndCopyNoChoices)
{
    const auto processor = test::makeProcessor();
    juce::StringArray ids;
    juce::StringArray choiceTexts;
    for (auto* parameter : processor->getParameters())
    {
        ids.add (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID());
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            for (const auto& text : choice->choices)
                if (text.length() > 3) // short texts like "C" or "Off" occur anywhere
                    choiceTexts.add (text);
    }

    const auto plugin =
        sourceRoot().getChildFile ("ui/src/bridge/plugin.ts").loadFileAsString().toStdString();
    const std::regex union_ (R"(export type (?:Slider|Toggle)Parameter =([^;]*);)");
    const std::regex quoted (R"re("([A-Za-z]+)")re");

    auto named = 0;
    for (std::sregex_iterator type (plugin.begin(), plugin.end(), union_), end; type != end; ++type)
    {
        const auto members = (*type)[1].str();
        for (std::sregex_iterator id (members.begin(), members.end(), quoted); id != end;
             ++id, ++named)
            EXPECT_TRUE (ids.contains (juce::String ((*id)[1].str()))) << (*id)[1].str();
    }
    EXPECT_EQ (named, ids.size()) << "the page shows every parameter";

    for (const auto& file :
         sourceRoot().getChildFile ("ui/src").findChildFiles (juce::File::findFiles, true, "*.ts"))
    {
        const auto text = file.loadFileAsString();
        for (const auto& choice : choiceTexts)
            EXPECT_FALSE (text.contains ("\"" + choice + "\""))
                << choice << " is written out in " << file.getFileName();
    }
}

// Six functions are part of the page protocol although the page itself never calls them
// (scripts and tools do). Their answers through a real page connection:
TEST_F (PageFunctionsWithoutPageCallers, AnswerThroughTheBridge)
{
    EXPECT_EQ (call ("sayHello", { "tool" }), juce::var ("Hello tool"));
    EXPECT_EQ (call ("sayHello"), juce::var ("Hello "));

    (void) session->takeLogs();
    EXPECT_TRUE (test::sameJson (call ("rescanPresets"), call ("getPresetNames")));
    EXPECT_TRUE (session->takeLogs().contains ("Presets rescanned"));

    EXPECT_EQ (call ("getUserPresetsPath"),
               juce::var (PresetManager::getUserPresetsDirectory().getFullPathName()));

    EXPECT_EQ (call ("hasModulatorsFor"), juce::var (false)) << "asks about morph";
    EXPECT_TRUE (test::answers (call ("getModulationOffsets"),
                                R"({"morph": 0, "gain": 0, "q": 0, "drive": 0})"));

    const auto id = call ("addStepSequencer");
    EXPECT_EQ (call ("setStepSequencerStepValue", { id, 4, 0.75 }), juce::var (true));
    EXPECT_EQ (call ("getStepSequencerStepValue", { id, 4 }), juce::var (0.75));
    EXPECT_EQ (call ("getStepSequencerStepValue", { id }), juce::var (0.5)) << "too few";

    const auto lfo = call ("addModulator");
    EXPECT_EQ (call ("addModulatorTarget", { lfo, "morph" }), juce::var (true));
    EXPECT_EQ (call ("hasModulatorsFor"), juce::var (true));
}

} // namespace Ovlo
