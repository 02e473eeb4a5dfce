/*
 * Table-driven checks of saturationShape, saturateSample and the mapping between SaturationType
 * codes and their texts. Each case names its input and the expected value, compared within a small
 * tolerance. A failure message shows the type's text and code.
 */
#include "dsp/Saturation.h"
#include "presets/Preset.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Ovlo;

TEST (Saturation, ShapesFollowTheirCurves)
{
    // Each case is a type code, an input d and the expected shape output. The comments beside the
    // values give the formula they come from.
    const struct
    {
        int type;
        float d, expected;
    } cases[] = {
        { SaturationType::none, 0.7f, 0.7f },
        { SaturationType::none, -12.0f, -12.0f },
        { SaturationType::tanh, 0.5f, 0.4658120f }, // 0.5 x 27.25 / 29.25
        { SaturationType::tanh, -0.5f, -0.4658120f },
        { SaturationType::tanh, 4.0f, 1.0058480f }, // the curve still applies at |d| = 4
        { SaturationType::tanh, 4.01f, 1.0f },
        { SaturationType::tanh, -4.0f, -1.0058480f },
        { SaturationType::tanh, -7.0f, -1.0f },
        { SaturationType::softclip, 0.5f, 0.4583333f }, // d - d^3 / 3
        { SaturationType::softclip, 1.0f, 2.0f / 3.0f },
        { SaturationType::softclip, 1.5f, 2.0f / 3.0f },
        { SaturationType::softclip, -2.0f, -2.0f / 3.0f },
        { SaturationType::hardclip, 0.5f, 0.5f },
        { SaturationType::hardclip, 1.5f, 1.0f },
        { SaturationType::hardclip, -3.0f, -1.0f },
        { SaturationType::tube, 0.5f, 0.4658120f },
        { SaturationType::tube, 10.0f, 1.0f },
        { SaturationType::tube, -1.0f, -0.9316240f }, // 2 R (-0.5)
        { SaturationType::tube, -8.0f, -2.0116959f }, // 2 R (-4)
        { SaturationType::tube, -9.0f, -2.0f },
        { 7, 0.3f, 0.3f }, // unknown codes act as "none"
    };

    // The tolerance is 1e-6, and each failure reports the type and input that failed.
    for (const auto& c : cases)
        EXPECT_NEAR (saturationShape (c.type, c.d), c.expected, 1.0e-6f)
            << saturationTypeToText (c.type) << " (code " << c.type << ") at d = " << c.d;
}

TEST (Saturation, DriveScalesEveryShapeByOnePlusDriveForSmallSignals)
{
    // Drive is tried at 0.01, 0.5 and 2 for every type code below SaturationType::count.
    for (int type = 0; type < SaturationType::count; ++type)
        for (const float drive : { 0.01f, 0.5f, 2.0f })
        {
            // The input is small enough that every shape is near its linear region, so output / x
            // comes out as 1 + drive within 1e-3.
            const float x = 1.0e-4f;
            // Blend 0 with the same type for both ends isolates a single shape.
            EXPECT_NEAR (saturateSample (x, drive, 0.0f, type, type) / x, 1.0f + drive, 1.0e-3f)
                << saturationTypeToText (type) << " at drive " << drive;
        }
}

// Each case gives an input, a drive, and a blend between the from and to type codes.
TEST (Saturation, StageLimitsAndThreshold)
{
    const struct
    {
        const char* what;
        float x, drive, blend;
        int from, to;
        float expected;
    } cases[] = {
        { "drive below 0.001 leaves the sample", 0.9f, 0.000999f, 0.5f, 4, 3, 0.9f },
        { "negative drive leaves the sample", 0.9f, -1.0f, 0.0f, 1, 1, 0.9f },
        { "NaN drive leaves the sample", 0.9f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1, 1,
          0.9f },
        { "hardclip at drive 1 passes 0.1 as (1 + 1) x 0.1", 0.1f, 1.0f, 0.0f, 3, 3, 0.2f },
        { "hardclip at drive 1 clips above 1/6 to 1/3", 0.5f, 1.0f, 0.0f, 3, 3, 1.0f / 3.0f },
        { "hardclip at drive 1 clips below -1/6 to -1/3", -40.0f, 1.0f, 0.0f, 3, 3, -1.0f / 3.0f },
        { "tube saturates high inputs to (1 + d) / g", 100.0f, 1.0f, 0.0f, 4, 4, 1.0f / 3.0f },
        { "tube saturates low inputs to -2 (1 + d) / g", -100.0f, 1.0f, 0.0f, 4, 4, -2.0f / 3.0f },
        { "none scales by 1 + drive", 0.3f, 0.5f, 0.0f, 0, 0, 0.45f },
        { "crossfade tanh to hardclip", 0.3f, 0.4f, 0.25f, 1, 3, 0.3604720f },
        { "crossfade at 0 is the first shape", 0.3f, 0.4f, 0.0f, 1, 3, 1.4f * 0.7299213f / 3.0f },
        { "crossfade at 1 is the second shape", 0.3f, 0.4f, 1.0f, 1, 3, 1.4f * 0.9f / 3.0f },
        { "crossfade halfway none to softclip", 0.4f, 1.0f, 0.5f, 0, 2,
          2.0f * (2.4f * 0.5f + (2.0f / 3.0f) * 0.5f) / 6.0f },
    };

    // The tolerance is looser than in the shape test, at 2e-6.
    for (const auto& c : cases)
        EXPECT_NEAR (saturateSample (c.x, c.drive, c.blend, c.from, c.to), c.expected, 2.0e-6f)
            << c.what;
}

TEST (Saturation, TypeTextsMapToCodes)
{
    const struct
    {
        const char* text;
        int code;
    } cases[] = { { "none", 0 },      { "tanh", 1 }, { "softclip", 2 }, { "hardclip", 3 },
                  { "tube", 4 },      { "TANH", 1 }, { "Tube", 4 },     { "", 0 },
                  { "soft clip", 0 }, { "fuzz", 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (saturationTypeFromText (c.text), c.code) << "\"" << c.text << "\"";

    // Every valid code must survive a round trip through its text.
    for (int code = 0; code < SaturationType::count; ++code)
        EXPECT_EQ (saturationTypeFromText (saturationTypeToText (code)), code);

    // An out-of-range code reads as "none".
    EXPECT_EQ (saturationTypeToText (9), "none");
}
