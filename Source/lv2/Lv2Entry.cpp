#include "lv2/Lv2Plugin.h"
#include "lv2/Lv2Ui.h"

// Each product compiles this file with its own OVLO_EDITION_VALUE and OVLO_LV2_URI.
extern "C"
{
    LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
    {
        return index == 0
                   ? Ovlo::lv2::pluginDescriptor (Ovlo::Edition::OVLO_EDITION_VALUE, OVLO_LV2_URI)
                   : nullptr;
    }

    LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
    {
        return index == 0 ? Ovlo::lv2::uiDescriptor (OVLO_LV2_URI ":UI") : nullptr;
    }
}
