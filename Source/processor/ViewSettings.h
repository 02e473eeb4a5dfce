#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace Ovlo
{
/** The page's display and zoom choices that are kept with the project: the curve's gain range,
    which spectra show ("both", "pre", "post", "off"), how fast they follow ("slow", "medium",
    "fast") and the page's zoom. Saved as the state attribute "viewSettings" (JSON text) only when
    some choice differs from its default; a state without it restores the defaults. */
struct ViewSettings
{
    static constexpr std::array<int, 4> gainRanges { 6, 12, 24, 36 };
    static constexpr std::array<const char*, 4> spectrumChoices { "both", "pre", "post", "off" };
    static constexpr std::array<const char*, 3> speedChoices { "slow", "medium", "fast" };
    static constexpr std::array<double, 8> zoomSteps { 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0 };
    /** Longer text is no settings object this plug-in wrote; it is not parsed. */
    static constexpr int maxTextLength = 1024;

    int gainRange = 24;
    int spectrum = 0; // index into spectrumChoices
    int speed = 1;    // index into speedChoices
    double zoom = 1.0;

    /** Each member of `object` that is one of its choices; every other member at its default. */
    [[nodiscard]] static ViewSettings fromVar (const juce::var& object);

    /** fromVar of saved JSON text, bounded in length and nesting before it is parsed. */
    [[nodiscard]] static ViewSettings parse (const juce::String& text);

    /** {"gainRange", "spectrum", "speed", "zoom"}. */
    [[nodiscard]] juce::var toVar() const;
    [[nodiscard]] juce::String toJson() const;

    [[nodiscard]] bool isDefault() const noexcept { return *this == ViewSettings {}; }
    bool operator== (const ViewSettings&) const = default;
};

} // namespace Ovlo
