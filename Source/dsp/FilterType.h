#pragma once

namespace Ovlo::dsp
{
/** The response of one EQ point. Bell, the peaking filter, is what every point was before types. */
enum class FilterType
{
    bell,
    lowShelf,
    highShelf,
    lowCut,
    highCut,
    notch
};
} // namespace Ovlo::dsp
