/*
 * Builds the Turtle text of an LV2 bundle from a live processor of the given edition and writes it
 * into a folder. writeBundleDescription makes one processor, captures every factory preset's state
 * by loading each preset in turn, resets the parameters and then assembles three files. The files
 * are manifest.ttl (plug-in and UI entries followed by banks and presets), plugin.ttl (parameter
 * properties, port groups and the ports in Port index order) and ui.ttl. Small helpers format
 * numbers, strings, IRIs and slugs, and parameterPort derives each control port's range, default,
 * properties and unit from the parameter itself.
 */
#include "lv2/Lv2Turtle.h"

#include "lv2/Lv2Ports.h"
#include "plugin/ProcessorWrapper.h"

#include <cstdio>
#include <map>

namespace Ovlo::lv2
{
namespace
{
// The prefix block every file starts with; presetDescriptions adds none because its text is
// appended after the manifest's, which already has it.
const char* const prefixes = R"(@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .
@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .
@prefix doap:  <http://usefulinc.com/ns/doap#> .
@prefix foaf:  <http://xmlns.com/foaf/0.1/> .
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix opts:  <http://lv2plug.in/ns/ext/options#> .
@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .
@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .
@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .
@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .
@prefix units: <http://lv2plug.in/ns/extensions/units#> .
@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .
@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .
)";

/** A Turtle decimal (or double) literal. */
juce::String number (double value)
{
    char text[64];
    // Nine significant digits are enough to give a float back unchanged; for example 20000 prints
    // as "20000" and 0.1f as "0.100000001".
    std::snprintf (text, sizeof (text), "%.9g", value);
    juce::String result (text);

    // Turtle reads a bare "20000" as an integer, so ".0" is added to make it a decimal; "1e+10"
    // already reads as a double and is left alone.
    if (! result.containsAnyOf (".eE"))
        result << ".0";

    return result;
}

/** A Turtle string literal. */
juce::String quoted (const juce::String& text)
{
    // The backslash is escaped first, so the backslashes added for quotes and newlines are not
    // doubled; a"b becomes "a\"b".
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n") + "\"";
}

juce::String iri (const juce::String& text) { return "<" + text + ">"; }

/** The key the state extension keeps the processor's state blob under. */
juce::String stateProperty (const BundleDescription& description)
{
    // The label comes from the URI's last path segment, so a URI ending in "/name" gives "name
    // state".
    return "plug:state\n\ta rdf:Property ;\n\trdfs:label "
           + quoted (description.pluginUri.fromLastOccurrenceOf ("/", false, false) + " state")
           + " ;\n\trdfs:comment \"The plug-in's state, as the other plug-in formats save it.\" ;\n"
             "\trdfs:range atom:Chunk .\n";
}

/** Lower-case letters, digits and single dashes, for URIs made from names. */
juce::String slug (const juce::String& name)
{
    // Each run of characters that are not ASCII letters or digits becomes one dash, with none at
    // the start or end; "Bass & Drums!" gives "bass-drums". A name with no ASCII letters or digits
    // gives an empty slug.
    juce::String result;

    for (auto character : name.toLowerCase())
    {
        // The check against 128 turns accented and other non-ASCII letters into dashes as well.
        if (juce::CharacterFunctions::isLetterOrDigit (character) && character < 128)
            result << juce::String::charToString (character);
        else if (result.isNotEmpty() && ! result.endsWithChar ('-'))
            result << "-";
    }

    return result.trimCharactersAtEnd ("-");
}

// Only these four labels get a unit; any other label gives an empty string, and parameterPort then
// writes no unit line.
juce::String unitFor (const juce::RangedAudioParameter& parameter)
{
    const auto label = parameter.getLabel();

    if (label == "dB")
        return "units:unit units:db ;";
    if (label == "Hz")
        return "units:unit units:hz ;";
    if (label == "%")
        return "units:unit units:pc ;";
    if (label == "x")
        return "units:unit [ a units:Unit ; rdfs:label \"times\" ; units:symbol \"x\" ; "
               "units:render \"%.2f x\" ] ;";
    return {};
}

// The index is the absolute port index (Port::firstParameter plus the parameter's position), not
// the parameter's own index.
juce::String parameterPort (const juce::RangedAudioParameter& parameter, uint32_t index)
{
    const auto& range = parameter.getNormalisableRange();
    const auto symbol = portSymbol (parameter);
    juce::StringArray properties;
    juce::String text;

    // The default is the parameter's normalised default converted into port units, so it agrees
    // with the minimum and maximum, which are given in the range's own units.
    text << "\t[\n"
         << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << (int) index << " ;\n"
         << "\t\tlv2:symbol " << quoted (symbol) << " ;\n"
         << "\t\tlv2:name " << quoted (parameter.getName (256)) << " ;\n"
         << "\t\tlv2:designation plug:" << symbol << " ;\n"
         << "\t\tlv2:default " << number (toPortValue (parameter, parameter.getDefaultValue()))
         << " ;\n"
         << "\t\tlv2:minimum " << number (range.start) << " ;\n"
         << "\t\tlv2:maximum " << number (range.end) << " ;\n";

    // Choice ports carry the choice's index, so scale points are numbered 0 to n-1 in the order of
    // the choice list.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        properties.add ("lv2:integer");
        properties.add ("lv2:enumeration");

        for (int i = 0; i < choice->choices.size(); ++i)
            text << "\t\tlv2:scalePoint [ rdfs:label " << quoted (choice->choices[i])
                 << " ; rdf:value " << number (i) << " ] ;\n";
    }
    else if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        properties.add ("lv2:toggled");
    }
    else
    {
        // A float counts as integer only if it steps by exactly 1 from a whole-number start; a
        // range from 0.5 with step 1 stays continuous.
        if (range.interval == 1.0f && range.start == std::round (range.start))
            properties.add ("lv2:integer");

        // A skewed range that spans decades (the filter frequencies) reads best on a log scale.
        if (range.skew < 1.0f && range.start > 0.0f && range.end / range.start >= 100.0f)
            properties.add ("pprop:logarithmic");

        if (const auto unit = unitFor (parameter); unit.isNotEmpty())
            text << "\t\t" << unit << "\n";
    }

    // Parameters hosts should not offer (those that do nothing in this edition).
    if (! parameter.isAutomatable())
    {
        properties.add ("pprop:notOnGUI");
        properties.add ("pprop:notAutomatic");
    }

    // Every property line ends in " ;\n". The trim below strips the last terminator, and one is
    // added back before the closing bracket.
    if (! properties.isEmpty())
        text << "\t\tlv2:portProperty " << properties.joinIntoString (" , ") << " ;\n";

    return text.trimCharactersAtEnd (" ;\n") + " ;\n\t]";
}

juce::String audioPort (uint32_t index, const char* direction, const char* symbol, const char* name,
                        const char* group, const char* channel, bool sidechain)
{
    juce::String text;
    text << "\t[\n"
         << "\t\ta lv2:" << direction << " , lv2:AudioPort ;\n"
         << "\t\tlv2:index " << (int) index << " ;\n"
         << "\t\tlv2:symbol " << quoted (symbol) << " ;\n"
         << "\t\tlv2:name " << quoted (name) << " ;\n"
         << "\t\tpg:group plug:" << group << " ;\n"
         << "\t\tlv2:designation pg:" << channel;

    // Side-chain ports are marked optional, so hosts may leave them unconnected.
    if (sidechain)
        text << " ;\n\t\tlv2:portProperty lv2:connectionOptional , lv2:isSideChain";

    return text + " ;\n\t]";
}

struct Version
{
    int minor = 0, micro = 0;
};

// "MAJOR.MINOR.MICRO": the major part is dropped, and a missing part reads as 0, so "1.4" gives
// minor 4 and micro 0.
Version parseVersion (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ".", "");
    return { parts[1].getIntValue(), parts[2].getIntValue() };
}

juce::String pluginDescription (const BundleDescription& description, OvloAudioProcessor& processor)
{
    const auto version = parseVersion (description.version);
    juce::String text (prefixes);
    // plug: expands to the plug-in URI plus ":", so the state property defined here is
    // "<uri>:state", the key the presets' state:state uses.
    text << "@prefix plug:  <" << description.pluginUri << ":> .\n\n"
         << stateProperty (description) << "\n";

    // The parameters keep the URIs they have always had; each port is designated as one.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            text << "plug:" << portSymbol (*ranged) << "\n\ta lv2:Parameter ;\n\trdfs:label "
                 << quoted (ranged->getName (256)) << " ;\n\trdfs:range atom:Float .\n\n";

    // These group names are the ones audioPort refers to through pg:group; the output names the
    // main input as its source.
    text << "plug:mainInput\n\ta pg:InputGroup , pg:StereoGroup ;\n"
         << "\tlv2:symbol \"main_in\" ;\n\tlv2:name \"Input\" .\n\n"
         << "plug:sidechainInput\n\ta pg:InputGroup , pg:StereoGroup ;\n"
         << "\tlv2:symbol \"sidechain_in\" ;\n\tlv2:name \"Sidechain\" ;\n"
         << "\tpg:sideChainOf plug:mainInput .\n\n"
         << "plug:mainOutput\n\ta pg:OutputGroup , pg:StereoGroup ;\n"
         << "\tlv2:symbol \"main_out\" ;\n\tlv2:name \"Output\" ;\n"
         << "\tpg:source plug:mainInput .\n\n";

    text << iri (description.pluginUri) << "\n"
         << "\ta lv2:Plugin , lv2:EQPlugin , doap:Project ;\n"
         << "\tdoap:name " << quoted (processor.getName()) << " ;\n"
         << "\trdfs:comment "
         << quoted ("A morphing multi-band equaliser with saturation in every band.") << " ;\n"
         << "\tdoap:license <http://usefulinc.com/doap/licenses/gpl> ;\n"
         << "\tdoap:maintainer [\n\t\tfoaf:name \"oVlo\"";

    // The maintainer gets a homepage only when a web site is given.
    if (description.website.isNotEmpty())
        text << " ;\n\t\tfoaf:homepage " << iri (description.website);

    text << "\n\t] ;\n"
         << "\tlv2:minorVersion " << version.minor << " ;\n"
         << "\tlv2:microVersion " << version.micro << " ;\n"
         << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision "
         << quoted (description.version) << "\n\t] ;\n"
         << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ,\n"
         << "\t\tbufs:boundedBlockLength ;\n"
         << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
         << "\tlv2:extensionData state:interface ;\n"
         << "\tui:ui " << iri (description.pluginUri + ":UI") << " ;\n"
         << "\tpg:mainInput plug:mainInput ;\n"
         << "\tpg:mainOutput plug:mainOutput ;\n"
         << "\tlv2:port\n";

    // Ports are added in index order from 0 to Port::count - 1, so the list follows the Port
    // constants.
    juce::StringArray ports;
    ports.add (audioPort (Port::inputLeft, "InputPort", "audio_in_1", "Input Left", "mainInput",
                          "left", false));
    ports.add (audioPort (Port::inputRight, "InputPort", "audio_in_2", "Input Right", "mainInput",
                          "right", false));
    ports.add (audioPort (Port::sidechainLeft, "InputPort", "audio_in_3", "Sidechain Left",
                          "sidechainInput", "left", true));
    ports.add (audioPort (Port::sidechainRight, "InputPort", "audio_in_4", "Sidechain Right",
                          "sidechainInput", "right", true));
    ports.add (audioPort (Port::outputLeft, "OutputPort", "audio_out_1", "Output Left",
                          "mainOutput", "left", false));
    ports.add (audioPort (Port::outputRight, "OutputPort", "audio_out_2", "Output Right",
                          "mainOutput", "right", false));

    const auto& parameters = processor.getParameters();

    // The first Port::numParameters processor parameters map one by one onto the ports after the
    // audio ports; each of them must be a RangedAudioParameter.
    for (uint32_t i = 0; i < Port::numParameters; ++i)
        ports.add (parameterPort (*dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]),
                                  Port::firstParameter + i));

    // The host's enable switch: designated lv2:enabled, on by default, optional to connect and
    // hidden from generic UIs.
    ports.add ("\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index "
               + juce::String (Port::enabled)
               + " ;\n\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
                 "\t\tlv2:designation lv2:enabled ;\n\t\tlv2:default 1.0 ;\n"
                 "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
                 "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n\t]");
    // The latency report is an output in frames, from 0 to 8192.
    ports.add (
        "\t[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index "
        + juce::String (Port::latency)
        + " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
          "\t\tlv2:designation lv2:latency ;\n\t\tlv2:minimum 0.0 ;\n"
          "\t\tlv2:maximum 8192.0 ;\n\t\tunits:unit units:frame ;\n"
          "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional ,\n"
          "\t\t\tpprop:notOnGUI\n\t]");

    // The ports are the objects of one lv2:port list, separated by commas, and " ." closes the
    // plug-in's statement.
    text << ports.joinIntoString (" ,\n") << " .\n";
    return text;
}

// The UI requires instance access, because it reaches the running plug-in through the handle it is
// given, and a parent window to embed into.
juce::String uiDescription (const BundleDescription& description)
{
    juce::String text (prefixes);
    text << "\n"
         << iri (description.pluginUri + ":UI") << "\n"
         << "\ta ui:X11UI ;\n"
         << "\tlv2:requiredFeature ui:idleInterface , ui:parent , "
            "<http://lv2plug.in/ns/ext/instance-access> ;\n"
         << "\tlv2:optionalFeature ui:resize , ui:touch ;\n"
         << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return text;
}

struct FactoryPreset
{
    juce::String uri, name, bank;
    juce::MemoryBlock state;
};

// Each preset is loaded into the processor and its full state is captured, so the processor is
// left on the last preset loaded.
std::vector<FactoryPreset> collectPresets (const BundleDescription& description,
                                           OvloAudioProcessor& processor)
{
    std::vector<FactoryPreset> presets;
    juce::StringArray usedSlugs;
    auto& library = processor.getPresetManager();

    for (int i = 0; i < library.getNumPresets(); ++i)
    {
        const auto* preset = library.getPreset (i);
        auto name = slug (preset->name);

        // Duplicate slugs get a number: "Warm" and "Warm!" both slug to "warm", so the second
        // becomes "warm-2", and a third would become "warm-3".
        for (int n = 2; usedSlugs.contains (name); ++n)
            name = slug (preset->name) + "-" + juce::String (n);

        usedSlugs.add (name);

        FactoryPreset entry;
        entry.uri = description.pluginUri + ":preset-" + name;
        entry.name = preset->name;
        // The bank is the first element of the category path; a preset with no category has no
        // bank.
        entry.bank = preset->categoryPath.isEmpty() ? juce::String() : preset->categoryPath[0];
        processor.loadPresetByName (preset->name);
        processor.getStateInformation (entry.state);
        presets.push_back (std::move (entry));
    }

    return presets;
}

juce::String manifest (const BundleDescription& description)
{
    // The binary name is escaped for use in an IRI that is read relative to the bundle folder.
    const auto binary = iri (juce::URL::addEscapeChars (description.binaryName, false));
    juce::String text (prefixes);
    text << "\n"
         << iri (description.pluginUri) << "\n\ta lv2:Plugin ;\n\tlv2:binary " << binary
         << " ;\n\trdfs:seeAlso <plugin.ttl> .\n\n"
         << iri (description.pluginUri + ":UI") << "\n\ta ui:X11UI ;\n\tlv2:binary " << binary
         << " ;\n\trdfs:seeAlso <ui.ttl> .\n";
    return text;
}

juce::String presetDescriptions (const BundleDescription& description,
                                 OvloAudioProcessor& processor,
                                 const std::vector<FactoryPreset>& presets)
{
    juce::String text;
    text << "\n@prefix plug:  <" << description.pluginUri << ":> .\n\n"
         << stateProperty (description);

    // Maps each bank name to its resource, so a bank is declared once, at its first preset, and
    // later presets refer to it by the same name.
    std::map<juce::String, juce::String> banks;

    for (const auto& preset : presets)
        if (preset.bank.isNotEmpty() && banks.count (preset.bank) == 0)
        {
            banks[preset.bank] = "plug:bank-" + slug (preset.bank);
            text << "\n"
                 << banks[preset.bank] << "\n\ta pset:Bank ;\n\tlv2:appliesTo "
                 << iri (description.pluginUri) << " ;\n\trdfs:label " << quoted (preset.bank)
                 << " .\n";
        }

    // Every preset lists every parameter at its default port value; the preset's own settings
    // reach the plug-in through its state blob.
    juce::StringArray defaults;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            defaults.add ("\t\t[ lv2:symbol " + quoted (portSymbol (*ranged)) + " ; pset:value "
                          + number (toPortValue (*ranged, ranged->getDefaultValue())) + " ]");

    for (const auto& preset : presets)
    {
        text << "\n"
             << iri (preset.uri) << "\n\ta pset:Preset ;\n\tlv2:appliesTo "
             << iri (description.pluginUri) << " ;\n\trdfs:label " << quoted (preset.name)
             << " ;\n";

        if (preset.bank.isNotEmpty())
            text << "\tpset:bank " << banks[preset.bank] << " ;\n";

        // The state is stored base64-encoded under "<uri>:state", the same key that stateProperty
        // declares.
        text << "\tlv2:port\n"
             << defaults.joinIntoString (" ,\n") << " ;\n"
             << "\tstate:state [\n\t\t" << iri (description.pluginUri + ":state") << " \""
             << juce::Base64::toBase64 (preset.state.getData(), preset.state.getSize())
             << "\"^^xsd:base64Binary\n\t] .\n";
    }

    return text;
}
} // namespace

juce::String writeBundleDescription (const BundleDescription& description, const juce::File& folder)
{
    // Creating a folder that already exists also succeeds.
    if (! folder.createDirectory())
        return "cannot create " + folder.getFullPathName();

    // One processor serves both preset collection and the descriptions.
    OvloAudioProcessorWrapper processor (description.edition);
    // Presets are collected before the reset below, because loading them changes the parameters.
    const auto presets = collectPresets (description, processor);

    // Parameters at their defaults for the descriptions of ports and presets.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    // The presets stand whole in the manifest: some hosts (jalv's console) apply a preset
    // without loading the files the manifest points to, and would get neither its port values
    // nor its state from a file of their own.
    const std::pair<const char*, juce::String> files[] {
        { "manifest.ttl",
          manifest (description) + presetDescriptions (description, processor, presets) },
        { "plugin.ttl", pluginDescription (description, processor) },
        { "ui.ttl", uiDescription (description) },
    };
    folder.getChildFile ("presets.ttl").deleteFile(); // what earlier builds wrote

    for (const auto& [name, text] : files)
    {
        // Files are written in the order listed; the first failure returns at once, and files
        // written before it stay written.
        const auto file = folder.getChildFile (name);

        // Unchanged files keep their time, so hosts and builds see nothing new.
        if (file.existsAsFile() && file.loadFileAsString() == text)
            continue;

        // The text is written without a byte-order mark and with "\n" line endings.
        if (! file.replaceWithText (text, false, false, "\n"))
            return "cannot write " + file.getFullPathName();
    }

    // An empty string means that every file was written or already up to date.
    return {};
}

} // namespace Ovlo::lv2
