/*
 * Builds the Turtle text that describes an LV2 plug-in, its editor and its presets to a host; it
 * returns strings and writes no files. controlPorts turns the host parameter order into port
 * records, and pluginText writes those out, followed by the event, audio and latency ports, the
 * editor, the state properties and the presets. manifestText gives the short index that points to
 * the full description. Both texts name a preset through presetURI with its position in the list,
 * so they must be given the same presets in the same order.
 */
#include "tools/lv2_bundle/BundleDescription.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/DvxInstrument.hpp"
#include "app/Audio/FreshParameterValue.hpp"
#include "app/Audio/HostParameterOrder.hpp"
#include "app/presets/InstrumentParameter.hpp"
#include "extension/LV2/LV2Identity.hpp"
#include "platform/foundation/FloatText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lv2bundle {

namespace {

// Turtle prefixes hold only within one document, so both texts start with this block. A term from
// a new vocabulary needs its prefix added here, or a parser will reject the text.
constexpr const char* kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                                  "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
                                  "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

bool isLFODestination(BaseParameter parameter) {
    return parameter == BaseParameter::lfo1Dest1Param || parameter == BaseParameter::lfo2Dest1Param ||
           parameter == BaseParameter::lfo2Dest2Param;
}

bool isSound(BaseParameter parameter) {
    return parameter == BaseParameter::layer1Sound || parameter == BaseParameter::layer2Sound;
}

// LV2 symbols: a letter or underscore, then letters, digits and underscores.
bool isValidSymbol(std::string_view symbol) {
    // The empty test comes first because front() needs a character. The casts matter because the
    // ctype functions are undefined for negative char values. "lfo_1" passes, while "1lfo" and
    // "lfo-1" do not.
    if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol.front()))) return false;
    return std::all_of(symbol.begin(), symbol.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string uriRef(std::string_view uri) { return "<" + std::string(uri) + ">"; }

std::string number(float value) { return platform::describeFloat(value); }

} // namespace

// The result follows kHostParameterOrder, and pluginText numbers the ports by their place in it,
// so reordering that table changes the port indices a host connects to. One identifier that is not
// a valid symbol gives up the whole list and returns the message instead.
std::expected<std::vector<ControlPort>, std::string> controlPorts(const std::vector<Sound>& sounds) {
    std::vector<ControlPort> ports;
    ports.reserve(kHostParameterOrder.size());
    for (const BaseParameter parameter : kHostParameterOrder) {
        // The tree's own parameter gives the name and range; the LFO destinations carry an
        // index into the destination list however the tree describes them.
        const InstrumentParameter treeParameter(parameter, defaultValue(parameter));
        // The default comes from freshParameterValue, not from the tree parameter, so it agrees
        // with what presetPortValue uses when a preset lacks the parameter. Sound parameters start
        // out as integers; the scale points are filled in below.
        ControlPort port{parameter, treeParameter.identifier(), treeParameter.param->displayName(),
                         treeParameter.param->minValue(), treeParameter.param->maxValue(), freshParameterValue(parameter),
                         isSound(parameter), {}};
        if (isLFODestination(parameter)) {
            port.minimum = 0.0f;
            // Indices count from 0, so a list of 5 destinations gives the range 0 to 4.
            port.maximum = static_cast<float>(DvxInstrument::lfoDestinations.size() - 1);
            port.isInteger = true;
        }
        // A number the table lists twice names its first sound.
        if (isSound(parameter))
            for (const Sound& sound : sounds)
                if (std::none_of(port.scalePoints.begin(), port.scalePoints.end(),
                                 [&](const auto& point) { return point.first == static_cast<float>(sound.number); }))
                    port.scalePoints.emplace_back(static_cast<float>(sound.number), sound.name);
        if (!isValidSymbol(port.symbol)) return std::unexpected("not a port symbol: " + port.symbol);
        ports.push_back(std::move(port));
    }
    return ports;
}

// Looks up the port's symbol among the preset's values, skipping null entries. The first match
// decides: a later duplicate is not read, even when the first value is NaN or infinite and the
// fresh value is kept. The result is then clamped for the parameter, and the fresh value stands in
// again if the clamp yields nothing.
float presetPortValue(const InstrumentPreset& preset, const ControlPort& port) {
    float value = freshParameterValue(port.parameter);
    for (const auto& pair : preset.parameterValues) {
        if (pair && pair->identifier == port.symbol) {
            if (std::isfinite(pair->value)) value = pair->value;
            break;
        }
    }
    return Conductor::clampedParameterValue(port.parameter, value).value_or(freshParameterValue(port.parameter));
}

std::string turtleString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Unsigned, so that bytes of 0x80 and above do not compare as less than 0x20. They are
        // copied unchanged, which keeps UTF-8 names intact.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            // Writes a control byte as a Turtle escape: 0x1B becomes a backslash and u001B, six
            // characters plus the terminator, which fits the eight-byte buffer.
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else out += c;
    }
    return out + "\"";
}

// A uid goes into the URI only if it is made of letters, digits and hyphens, since it is not
// escaped here. Otherwise the index takes its place: an empty uid, or "my preset", at index 3
// gives the prefix followed by 3.
std::string presetURI(const InstrumentPreset& preset, std::size_t index) {
    const bool plain = !preset.uid.empty() && std::all_of(preset.uid.begin(), preset.uid.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    });
    return std::string(lv2identity::kPresetURIPrefix) + (plain ? preset.uid : std::to_string(index));
}

std::string manifestText(const std::vector<InstrumentPreset>& presets) {
    std::string text = kPrefixes;
    const std::string plugin = uriRef(lv2identity::kPluginURI);
    // This ends with the full stop that closes a Turtle subject, so it has to be the last property
    // of each entry it is added to.
    const std::string seeAlso = std::string("    rdfs:seeAlso <") + lv2identity::kPluginFileName + "> .\n\n";
    text += plugin + "\n    a lv2:Plugin ;\n    lv2:binary <" + lv2identity::kBinaryName + "> ;\n" + seeAlso;
    text += uriRef(lv2identity::kEditorURI) + "\n    a ui:X11UI ;\n    ui:binary <" + lv2identity::kEditorBinaryPath +
            "> ;\n" + seeAlso;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        text += uriRef(presetURI(presets[i], i)) + "\n    a pset:Preset ;\n    lv2:appliesTo " + plugin + " ;\n" +
                seeAlso;
    }
    return text;
}

// One counter numbers all the ports in the order they are written. With N control ports the events
// get N, the left and right outputs N + 1 and N + 2, and the latency N + 3. These are the numbers
// a host passes when it connects ports, so the plug-in's code has to use the same order.
std::string pluginText(const std::vector<ControlPort>& ports, const std::vector<InstrumentPreset>& presets) {
    std::string text = kPrefixes;
    const std::string plugin = uriRef(lv2identity::kPluginURI);
    text += plugin + "\n    a lv2:Plugin, lv2:InstrumentPlugin ;\n";
    text += "    doap:name " + turtleString(lv2identity::kPluginName) + " ;\n";
    text += "    lv2:requiredFeature urid:map ;\n";
    text += "    lv2:optionalFeature lv2:hardRTCapable ;\n";
    text += "    lv2:extensionData state:interface ;\n";
    text += "    ui:ui " + uriRef(lv2identity::kEditorURI) + " ;\n";
    text += "    lv2:port ";
    std::size_t index = 0;
    for (const auto& port : ports) {
        text += "[\n        a lv2:InputPort, lv2:ControlPort ;\n";
        text += "        lv2:index " + std::to_string(index++) + " ;\n";
        text += "        lv2:symbol " + turtleString(port.symbol) + " ;\n";
        text += "        lv2:name " + turtleString(port.name) + " ;\n";
        // Only integer ports with scale points become enumerations, which tells a host that the
        // listed values are the only choices. The LFO destinations have no scale points and stay
        // plain integers.
        if (port.isInteger) {
            text += "        lv2:portProperty lv2:integer";
            text += port.scalePoints.empty() ? " ;\n" : ", lv2:enumeration ;\n";
        }
        if (!port.scalePoints.empty()) {
            text += "        lv2:scalePoint ";
            for (std::size_t i = 0; i < port.scalePoints.size(); ++i) {
                const auto& [value, label] = port.scalePoints[i];
                text += "[ rdfs:label " + turtleString(label) + " ; rdf:value " + number(value) + " ]";
                text += i + 1 < port.scalePoints.size() ? " , " : " ;\n";
            }
        }
        text += "        lv2:default " + number(port.defaultValue) + " ;\n";
        text += "        lv2:minimum " + number(port.minimum) + " ;\n";
        text += "        lv2:maximum " + number(port.maximum) + "\n    ] , ";
    }
    text += "[\n        a lv2:InputPort, atom:AtomPort ;\n";
    text += "        atom:bufferType atom:Sequence ;\n";
    text += "        atom:supports midi:MidiEvent, time:Position ;\n";
    // The control designation marks this as the main event input, the one a host should send its
    // MIDI and transport to.
    text += "        lv2:designation lv2:control ;\n";
    text += "        lv2:index " + std::to_string(index++) + " ;\n";
    text += "        lv2:symbol " + turtleString(lv2identity::kEventsSymbol) + " ;\n";
    text += "        lv2:name \"Events\"\n    ] , ";
    const std::pair<const char*, const char*> outputs[] = {{lv2identity::kLeftOutputSymbol, "Left"},
                                                           {lv2identity::kRightOutputSymbol, "Right"}};
    for (const auto& [symbol, name] : outputs) {
        text += "[\n        a lv2:OutputPort, lv2:AudioPort ;\n";
        text += "        lv2:index " + std::to_string(index++) + " ;\n";
        text += "        lv2:symbol " + turtleString(symbol) + " ;\n";
        text += "        lv2:name " + turtleString(name) + "\n    ] , ";
    }
    // The latency: the frames every sound leaves the plug-in after its event, which the host
    // compensates. The designation is today's form, the port property the older one some hosts
    // still look for.
    text += "[\n        a lv2:OutputPort, lv2:ControlPort ;\n";
    // The latency port has to stay last: each port before it ends with a comma, and this one ends
    // with the full stop that closes the plug-in's description.
    text += "        lv2:index " + std::to_string(index++) + " ;\n";
    text += "        lv2:symbol " + turtleString(lv2identity::kLatencySymbol) + " ;\n";
    text += "        lv2:name \"Latency\" ;\n";
    text += "        lv2:designation lv2:latency ;\n";
    text += "        lv2:portProperty lv2:reportsLatency, lv2:integer, pprop:notOnGUI ;\n";
    text += "        units:unit units:frame ;\n";
    text += "        lv2:minimum 0\n    ] .\n\n";
    // The editor: it reaches the instance directly and the editor code in the plug-in's object
    // through data access, inside the host's window, pumped by the host's idle calls.
    text += uriRef(lv2identity::kEditorURI) + "\n    a ui:X11UI ;\n";
    text += "    doap:name " + turtleString(lv2identity::kEditorName) + " ;\n";
    // A host that lacks one of the required features must not start the editor, whereas it may
    // ignore the optional ones.
    text += "    lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access>, "
            "<http://lv2plug.in/ns/ext/data-access>, ui:parent, ui:idleInterface ;\n";
    text += "    lv2:optionalFeature ui:resize, ui:noUserResize ;\n";
    text += "    lv2:extensionData ui:idleInterface .\n\n";
    // The two state properties.
    const std::pair<const char*, const char*> properties[] = {
        {lv2identity::kFullStateURI, "full state"}, {lv2identity::kPresetNameURI, "preset name"}};
    for (const auto& [uri, label] : properties) {
        text += uriRef(uri) + "\n    a rdf:Property ;\n    rdfs:label " + turtleString(label) +
                " ;\n    rdfs:range atom:String .\n\n";
    }
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto& preset = presets[i];
        text += uriRef(presetURI(preset, i)) + "\n    a pset:Preset ;\n    lv2:appliesTo " + plugin + " ;\n";
        text += "    rdfs:label " + turtleString(preset.name) + " ;\n";
        text += "    lv2:port ";
        // Every control port gets a value, including those the preset does not mention, so loading
        // a preset leaves no control at its previous setting.
        for (std::size_t p = 0; p < ports.size(); ++p) {
            text += "[ lv2:symbol " + turtleString(ports[p].symbol) + " ; pset:value " +
                    number(presetPortValue(preset, ports[p])) + " ]";
            text += p + 1 < ports.size() ? " , " : " ;\n";
        }
        // The state holds the preset's name and no full state; the sound itself is carried by the
        // port values above.
        text += "    state:state [ " + uriRef(lv2identity::kPresetNameURI) + " " + turtleString(preset.name) +
                " ] .\n\n";
    }
    return text;
}

} // namespace lv2bundle
